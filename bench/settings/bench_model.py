"""Resolving and merging a connection must take time in proportion to the number of its properties."""

from rig import built

LARGE = 10_640
SMALL = LARGE // 8


def bench_model_grows_linearly(wine):
    small, large = (wine.run(built("model_benchmark.exe"), str(size), check=True).stdout.split()
                    for size in (SMALL, LARGE))
    for work, few, many in zip(("resolving", "merging"), map(float, small), map(float, large)):
        print(f"\n{work} {LARGE} properties: {many / 1000:.1f} ms, {many / few:.1f} times that of {SMALL}")
        assert many / few < 16  # 8 is linear, 64 quadratic
