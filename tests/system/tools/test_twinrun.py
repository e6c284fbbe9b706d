"""twinrun with two puppets as its children."""

import os
import socket
import time

import pytest

from rig import wait_for
from rig.stop_window import WM_CLOSE, send_message

FOR_EVER = ("await", "never")


@pytest.fixture
def start(wine):
    twinrun = wine.install("com.zembric.twinrun.exe")
    first, second = (wine.install("puppet.exe", rename=name) for name in ("first.exe", "second.exe"))
    return lambda steps1, steps2, *options: wine.spawn(twinrun, *options, first, *steps1, "--", second, *steps2)


def both_end(wine):
    wine.wait_until_gone("first.exe")
    wine.wait_until_gone("second.exe")


def test_the_second_child_starts_once_the_endpoint_listens(wine, start):
    log = wine.temp / "second.log"
    pair = start(FOR_EVER, ("args", "a b", *FOR_EVER), "--wait-endpoint", "127.0.0.1:1080", "--child2-log", log)
    wait_for(lambda: wine.process_ids("first.exe"))
    time.sleep(1)
    assert not wine.process_ids("second.exe")

    with socket.create_server(("127.0.0.1", 1080)):
        wait_for(lambda: log.exists() and "[a b]" in log.read_text())
    send_message(wine, "TwinrunHiddenWndClass", WM_CLOSE)
    assert pair.wait(120) == 0
    both_end(wine)


@pytest.mark.parametrize("steps1, steps2, options", [
    (("exit", 3), FOR_EVER, ()),
    (FOR_EVER, ("exit", 3), ()),
    (("exit", 3), ("exit", 4), ("--wait-endpoint", "127.0.0.1:1080")),
], ids=["first", "second", "first before it listens"])
def test_the_end_of_one_child_ends_the_pair_with_its_code(wine, start, steps1, steps2, options):
    assert start(steps1, steps2, *options).wait(120) == 3
    both_end(wine)


def test_the_children_do_not_survive_a_killed_twinrun(wine, start):
    pair = start(FOR_EVER, ("touch", "running", *FOR_EVER))
    wait_for((wine.drive_c / "running").exists)
    pair.stop()
    both_end(wine)


def test_a_planted_link_is_not_used_as_the_log(wine, start):
    victim = wine.drive_c / "victim"
    victim.write_text("precious")
    os.link(victim, wine.temp / "second.log")
    start(FOR_EVER, ("args",), "--child2-log", wine.temp / "second.log").wait_for_output("keeps its console")
    assert victim.read_text() == "precious"
