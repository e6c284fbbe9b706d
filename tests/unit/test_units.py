"""Runs every GoogleTest program in a world of its own. GTEST_FILTER narrows the cases."""

import os
import re

import pytest

from rig import ROOT, built

DECLARATION = re.compile(r"velquin_unit_tests\((\w+)([^)]*)\)")
GTEST_SETTINGS = {name: value for name, value in os.environ.items() if name.startswith("GTEST_")}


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


@pytest.mark.parametrize("program", programs_with("PORTABLE", "NATIVE"))
def test_under_sanitizers(world, program, record_property):
    result = world.client.run(built(program, "sanitize"), check=False, cwd=world.folder, errors="replace", timeout=280)
    check(result, record_property)
