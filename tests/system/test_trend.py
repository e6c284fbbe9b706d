"""The soak's judgement of growth: a leak fails it, a level count and a pool's steps do not."""

import pytest

from rig.trend import growth_per_round

# Velquin.exe's handles after every ten of 200 connects, level from the fifth round on.
LEVEL_HANDLES = [142, 146, 147, 148, 150, 150, 151, 148, 150, 151, 148, 148, 150, 148, 150, 148, 150, 150, 150, 150]
# The helper's memory in KiB over another 200 connects, with a worker thread more at the third round and the twelfth.
HELPER_KIB = [28168, 28180, 29284, 29300, 29300, 29300, 29300, 29300, 29300, 29300, 29300, 30360, 30360, 30360, 30360,
              30360, 30360, 30372, 30376, 30376]
ROUNDS = range(len(LEVEL_HANDLES))


@pytest.mark.parametrize("figures, limit, leaks", [
    pytest.param(LEVEL_HANDLES, 1, False, id="a level count that goes up and down by two"),
    pytest.param([150] * len(ROUNDS), 1, False, id="a flat count"),
    pytest.param([142 + round_ for round_ in ROUNDS], 1, True, id="one handle a round"),
    pytest.param([figure + 2 * round_ for round_, figure in zip(ROUNDS, LEVEL_HANDLES)], 1, True,
                 id="two handles a round beneath the wander"),
    pytest.param([54_208 + 1024 * (round_ >= 10) + 8 * (round_ % 3) for round_ in ROUNDS], 64, False,
                 id="the heap's one step midway"),
    pytest.param(HELPER_KIB, 64, False, id="a pool of workers that grows twice"),
    pytest.param([54_208 + 64 * round_ for round_ in ROUNDS], 64, True, id="64 KiB a round"),
    pytest.param([142 + 2 * (round_ // 2) for round_ in ROUNDS], 1, True, id="two handles every other round"),
    pytest.param([142 + round_ + (-1) ** round_ for round_ in ROUNDS], 1, True,
                 id="one handle a round beneath a count that goes up and down by two"),
    pytest.param([142 + 3 * (round_ // 3) for round_ in ROUNDS], 1, True, id="three handles every third round"),
])
def test_a_leak_fails_and_a_level_count_passes(figures, limit, leaks):
    assert (growth_per_round(figures) >= limit) == leaks


def test_too_few_rounds_tell_nothing():
    with pytest.raises(ValueError, match="4 rounds or more"):
        growth_per_round([1, 2, 3])
