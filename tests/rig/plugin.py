"""The rig's side of pytest: the fixtures, evidence of failures, and the closing count."""

import collections
import re
import shutil

import pytest

from .desktop import Desktop
from .helper_service import HelperService
from .paths import BUILD
from .product import Product
from .world import World

FAILURES = BUILD / "failures"

_totals = collections.Counter()


@pytest.fixture
def world(request):
    with World() as made:
        request.node.world = made
        yield made


@pytest.fixture
def wine(world):
    return world.wine


@pytest.fixture
def desktop(wine):
    return Desktop(wine)


@pytest.fixture
def helper(wine):
    return HelperService(wine).start()


@pytest.fixture
def product(world, desktop):
    return Product(world, desktop)


def pytest_configure(config):
    if not hasattr(config, "workerinput"):
        shutil.rmtree(FAILURES, ignore_errors=True)


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item):
    report = (yield).get_result()
    if report.failed and report.when != "teardown" and hasattr(item, "world"):
        destination = FAILURES / re.sub(r"[^\w.-]+", "_", item.name)[:120]
        item.world.save_evidence(destination)
        report.sections.append(("evidence", f"logs and screenshot: {destination}"))


def pytest_runtest_logreport(report):
    """A test that ran a GoogleTest program counts as that program's cases. Nothing may be skipped."""
    if report.failed or report.skipped:
        _totals["failed"] += 1
    elif report.when == "call":
        _totals["passed"] += dict(report.user_properties).get("cases", 1)


def pytest_collectreport(report):
    _totals["failed"] += report.failed


def pytest_sessionfinish(session):
    if _totals["failed"] and session.exitstatus == pytest.ExitCode.OK:
        session.exitstatus = pytest.ExitCode.TESTS_FAILED


def pytest_unconfigure(config):
    if not hasattr(config, "workerinput"):
        print(f"{_totals['passed']} passed, {_totals['failed']} failed")
