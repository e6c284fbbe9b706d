"""Each charged step of a reply's regex rules takes no longer than twice a step of the shape the charges are reckoned
by, whatever the shape, so that a reply that spends the whole budget holds the client for seconds at most."""

from rig import built

REFERENCE = "reference"


def bench_rule_shapes_cost_what_they_are_charged(wine):
    lines = wine.run(built("rule_cost_benchmark.exe"), check=True).stdout.splitlines()
    shapes = {name: (float(nanoseconds), int(steps))
              for nanoseconds, steps, name in (line.split(" ", 2) for line in lines)}
    reference = shapes[REFERENCE][0]
    print(f"\n{REFERENCE} (a?){{19}}a{{19}}: {reference:.1f} ns a charged step")
    for name, (nanoseconds, steps) in shapes.items():
        print(f"{name:40} {nanoseconds:8.1f} ns a step {nanoseconds / reference:6.2f} times, {steps:>10,} steps a match")
    slowest = max(shapes, key=lambda name: shapes[name][0])
    assert shapes[slowest][0] <= 2 * reference, f"{slowest} takes {shapes[slowest][0] / reference:.1f} times"
