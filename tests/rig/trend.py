"""Whether a figure read after every round of a soak grows. A leak shows in every round; a pool of workers or the heap
grows in a step or two and stays; a level count wanders by a few as work starts and ends."""

import statistics

FEWEST_ROUNDS = 4


def growth_per_round(figures):
    """The median of the rates at which each figure exceeds the one a span of rounds before it, the span being under a
    third of the rounds. A leak of r a round makes every rate r. A single step is crossed by fewer than half of the
    spans, so the median leaves it out; and a level count's wander is divided by the span, where the change from one
    round to the next takes it whole and so fails a limit of one for a count that goes up and down by two."""
    if len(figures) < FEWEST_ROUNDS:
        raise ValueError(f"growth needs {FEWEST_ROUNDS} rounds or more, not {len(figures)}")
    span = (len(figures) - 1) // 3
    return statistics.median((later - earlier) / span for earlier, later in zip(figures, figures[span:]))
