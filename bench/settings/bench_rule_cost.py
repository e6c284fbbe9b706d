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


def bench_the_costliest_rules_that_a_search_finds_cost_what_they_are_charged(wine):
    """Expressions written from the grammar, each with values that fail late, and the costliest changed again and
    again: the ten that take longest a charged step of a property, its compile and its match together, beside the
    reference of the same run, then the costliest of each kind of work."""
    lines = wine.run(built("rule_cost_search.exe"), check=True, timeout=600).stdout.splitlines()
    found = [line.split(" ", 3) for line in lines if not line.startswith("#")]
    reference = next(float(nanoseconds) for nanoseconds, _, kind, _ in found if kind == REFERENCE)
    print(f"\n{REFERENCE} (a?){{19}}a{{19}}: {reference:.1f} ns a charged step")
    for nanoseconds, steps, kind, shape in found:
        if kind != REFERENCE:
            print(f"{float(nanoseconds):8.1f} ns a step {float(nanoseconds) / reference:6.2f} times, "
                  f"{int(steps):>10,} steps a property: {shape}")
    print("\n".join(line for line in lines if line.startswith("#")))
    costliest = max(float(nanoseconds) for nanoseconds, _, kind, _ in found if kind != REFERENCE)
    assert costliest <= 2 * reference, f"the costliest found takes {costliest / reference:.1f} times the reference"
