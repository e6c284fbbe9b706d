"""The crash handler and faultsnap, with a program that really crashes."""

import os

import pytest

from rig.minidump import read_crash

ACCESS_VIOLATION = 0xC0000005


@pytest.fixture
def faultsnap(wine):
    return wine.install("com.zembric.faultsnap.exe")


@pytest.mark.parametrize("thread", ["main", "worker"])
def test_every_kind_of_crash_leaves_a_dump_of_the_crashing_thread(wine, faultsnap, thread):
    crasher = wine.install("crasher.exe")
    for way in ("null-write", "abort", "two-aborts", "throw", "out-of-memory"):
        dump = wine.temp / f"{way} dump.dmp"
        result = wine.run(crasher, dump, thread, way)
        crash = read_crash(dump)
        assert (result.returncode, crash.thread_id) == (1, int(result.stdout.split()[0])), way
        if way == "null-write":
            assert (crash.code, crash.instruction_pointer) == (ACCESS_VIOLATION, crash.address)


def test_a_planted_link_is_not_written_through(wine, faultsnap):
    victim = wine.drive_c / "victim"
    victim.write_text("precious")
    os.link(victim, wine.temp / "planted.dmp")
    assert wine.run(wine.install("crasher.exe"), wine.temp / "planted.dmp", "main", "abort").returncode == 1
    assert victim.read_text() == "precious"


def test_each_refusal_has_its_exit_code(wine, faultsnap):
    dump = wine.temp / "never.dmp"
    for arguments, code, text in [
        ((1, 2, 0), 255, "Usage: "),
        ((4294967296, 1, 0, dump), 3, "Invalid parameters"),
        ((1, "12x", 0, dump), 3, "Invalid parameters"),
        ((999996, 1, "0x0", dump), 4, "Unable to get handle to parent process"),
    ]:
        result = wine.run(faultsnap, *arguments)
        assert result.returncode == code and result.stdout.startswith(text)
    assert not dump.exists()
