"""Whether a figure read after every round of a soak grows. A leak shows in every round; a pool of workers or the heap
grows in a step or two and stays; a level count wanders by a few as work starts and ends."""

import statistics

FEWEST_ROUNDS = 4


def growth_per_round(figures):
    """The smaller of two rates, each of which a leak of r a round makes r. The median of the changes over two rounds,
    halved, leaves out the steps; over two rounds, not one, so that a leak that shows every other round, or beneath
    a count that goes up and down by one every round, still shows in most of them. The medians of the last half and
    the first half, set apart by the rounds between them, leave out the wander, but take a step whole. Only a figure
    that grows over most pairs of rounds and from one half to the other has both."""
    if len(figures) < FEWEST_ROUNDS:
        raise ValueError(f"growth needs {FEWEST_ROUNDS} rounds or more, not {len(figures)}")
    half = len(figures) // 2
    changes = statistics.median((after - before) / 2 for before, after in zip(figures, figures[2:]))
    between_halves = (statistics.median(figures[-half:]) - statistics.median(figures[:half])) / (len(figures) - half)
    return min(changes, between_halves)
