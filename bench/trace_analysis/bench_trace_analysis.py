"""The analysis must grow with the trace, and the live model's work per log line not with the number of flows."""

import statistics

from rig import built

DAY = 86_400


def figures(world, program, size):
    return [float(word) for word in world.client.run(built(program, "native"), size).stdout.split()]


def bench_a_day_is_analysed_in_linear_time(world):
    # A fresh process each time: in a used one only the short trace would find its memory mapped already.
    turns = [(figures(world, "analysis_benchmark", DAY // 10)[0], figures(world, "analysis_benchmark", DAY)[0])
             for _ in range(21)]
    tenth, day = map(statistics.median, zip(*turns))
    print(f"\nanalysis of a day's trace: {day:.0f} ms, {day / tenth:.1f} times that of a tenth")
    assert day / tenth <= 12


def bench_the_live_model_with_many_sockets(world):
    (few_line, few_second), (line, second) = (figures(world, "live_model_benchmark", count) for count in (200, 2000))
    print(f"\nlive model with 2,000 sockets: {line:.2f} us a log line, {line / few_line:.1f} times that with 200; "
          f"a second's rounds and passes {second / 1000:.1f} ms, {second / few_second:.1f} times")
    assert line / few_line < 2  # 10 would be linear
    assert second / few_second < 20
