"""Replays each fuzzer's corpus under the sanitizers."""

from rig import ROOT, built

import pytest


@pytest.mark.parametrize("corpus", sorted((ROOT / "tests/fuzz").glob("corpus/*")), ids=lambda path: path.name)
def test_corpus_replays_cleanly(world, corpus):
    world.client.run(built(corpus.name, "sanitize"), *sorted(corpus.iterdir()), errors="replace")
