"""Runs every GoogleTest program in a world of its own. GTEST_FILTER narrows the cases."""

import os
import re

import pytest

from rig import ROOT, built

DECLARATION = re.compile(r"velquin_unit_tests\((\w+)([^)]*)\)")
GTEST_SETTINGS = {name: value for name, value in os.environ.items() if name.startswith("GTEST_")}
# Programs whose run under the sanitizers is split by tests, each part in a world of its own: the reading of replies
# at their bounds takes minutes there.
SANITIZED_PARTS = {"gui_api_tests": 4}


def programs_with(*source_kinds):
    lists = sorted((ROOT / "tests/unit").rglob("CMakeLists.txt"))
    return [name for path in lists for name, body in DECLARATION.findall(path.read_text())
            if set(source_kinds) & set(body.split())]


def check(result, record_property):
    failures = re.sub(r"\[ RUN      \] (\S+)\n\[       OK \] \1.*\n", "", result.stdout)
    passed = re.search(r"^\[  PASSED  \] (\d+) test", result.stdout, re.MULTILINE)
    if result.returncode != 0 or not passed:
        pytest.fail(f"exit code {result.returncode}\n{failures}{result.stderr}", pytrace=False)
    record_property("cases", int(passed[1]))


@pytest.mark.parametrize("program", programs_with("PORTABLE", "WINDOWS"))
def test_under_wine(wine, program, record_property):
    check(wine.run(built(f"{program}.exe"), env=GTEST_SETTINGS, timeout=280), record_property)


@pytest.mark.parametrize("program, part", [(program, part) for program in programs_with("PORTABLE", "NATIVE")
                                           for part in range(SANITIZED_PARTS.get(program, 1))])
def test_under_sanitizers(world, program, part, record_property):
    parts = SANITIZED_PARTS.get(program, 1)
    shard = {"GTEST_TOTAL_SHARDS": str(parts), "GTEST_SHARD_INDEX": str(part)} if parts > 1 else {}
    result = world.client.run(built(program, "sanitize"), check=False, cwd=world.folder, errors="replace", timeout=280,
                              env={**os.environ, **shard})
    check(result, record_property)
