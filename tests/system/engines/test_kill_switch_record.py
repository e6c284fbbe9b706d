"""The kill switch's record in the user's work folder, and a kill switch that dies or never answers while the user
wants the network closed: the real service and haltmere, in immediate mode."""

import pytest

from rig import wait_for
from rig.engines import HALTMERE
from rig.helper_pipe import Command, Status
from rig.planted_links import PLANT_NAMES, PLANTS
from rig.world import ROUTER_IPV6

RECORD = "killswitch.restore"


def defaults(computer):
    return [route for route in computer.routes() if route.startswith("default")]


def is_active(computer):
    return computer.client.ok(Command.HALTMERE_ACTIVE) == b"\x01"


def arm(computer):
    computer.client.ok(Command.START_HALTMERE)
    computer.service.wait_for_log("armed at start (immediate mode)")
    wait_for(lambda: not defaults(computer), "the defaults to go")


def kill_it_while_armed(computer):
    arm(computer)
    computer.wine.kill(HALTMERE)
    computer.service.wait_for_log("they are put back when the killswitch is stopped")
    assert is_active(computer) and not defaults(computer)


def stop_and_see_everything_back(computer):
    computer.client.ok(Command.STOP_HALTMERE)
    wait_for(lambda: computer.routes() == computer.original_routes, "every route to be back", timeout=20)
    assert not is_active(computer) and not (computer.folder / RECORD).exists()


# The service's record takes the link's place, whatever it leads to; haltmere meeting a link is tested on its own.
@pytest.mark.parametrize("plant", PLANTS, ids=PLANT_NAMES)
def test_a_link_planted_at_the_record_leads_nowhere(computer, plant):
    record = computer.folder / RECORD
    untouched = plant(computer.wine, record)
    arm(computer)
    computer.service.wait_for_log(" deleted ::/0 via ")
    assert untouched()
    assert not record.is_symlink() and record.stat().st_nlink == 1
    stop_and_see_everything_back(computer)
    assert untouched()


def test_a_dead_kill_switch_is_not_active_once_a_default_is_back(world, computer):
    kill_it_while_armed(computer)
    # As a router's advertisement would.
    world.client.run("ip", "-6", "route", "add", "default", "via", ROUTER_IPV6, "dev", "eth0", check=True)
    assert not is_active(computer)
    stop_and_see_everything_back(computer)


def _claim_again(computer):
    computer.client = computer.service.claim()


def _restart_the_service(computer):
    computer.service.kill()
    computer.start_service()


@pytest.mark.parametrize("claim", [_claim_again, _restart_the_service], ids=["a new claim", "a restart and claim"])
def test_what_a_dead_kill_switch_closed_stays_closed_until_a_client_lets_it_go(computer, claim):
    kill_it_while_armed(computer)
    claim(computer)
    assert is_active(computer) and not defaults(computer)
    assert "Putting back" not in computer.service.log()
    stop_and_see_everything_back(computer)


def test_a_record_of_an_earlier_start_of_windows_closes_nothing_and_puts_nothing_back(computer):
    kill_it_while_armed(computer)
    # A restart: the volatile key that marks the start of Windows is gone, and the routes are Windows' to build anew.
    computer.wine.run("reg", "delete", r"HKLM\SOFTWARE\LumrelHelperBoot", "/f", check=True)
    _claim_again(computer)
    assert "it is of an earlier start of Windows" in computer.service.log()
    assert not is_active(computer) and not (computer.folder / RECORD).exists()
    computer.client.ok(Command.STOP_HALTMERE)
    assert "Putting back" not in computer.service.log() and not defaults(computer)


def test_a_kill_switch_that_cannot_be_run_leaves_no_record(computer):
    broken = computer.wine.program_folder / HALTMERE
    broken.write_bytes(b"MZ, but no program")
    computer.client.ok(Command.TELL_HALTMERE, broken)
    assert computer.client.status(Command.START_HALTMERE) == Status.ERROR
    assert "Failed exec line" in computer.service.log()
    assert not (computer.folder / RECORD).exists() and computer.routes() == computer.original_routes
    assert not is_active(computer)


def test_a_kill_switch_that_starts_but_never_answers_keeps_what_it_may_hold(computer):
    deaf = computer.wine.install("deaf_program.exe", rename=HALTMERE)
    computer.client.ok(Command.TELL_HALTMERE, deaf)
    computer.client.ok(Command.START_HALTMERE)
    assert is_active(computer) and (computer.folder / RECORD).exists()

    assert computer.client.status(Command.STOP_HALTMERE) == Status.ERROR
    assert "did not exit within 4 s" in computer.service.log()
    _claim_again(computer)
    assert is_active(computer) and (computer.folder / RECORD).exists()
    assert computer.routes() == computer.original_routes

    computer.wine.kill(HALTMERE)
    computer.service.wait_for_log("closed its output")
    assert "ended without putting back" not in computer.service.log()
    assert not is_active(computer)  # it took nothing away
    stop_and_see_everything_back(computer)
