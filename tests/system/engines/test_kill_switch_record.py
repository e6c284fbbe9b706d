"""The kill switch's record in the user's work folder, and a kill switch that dies or never answers while the user
wants the network closed: the real service and haltmere, in immediate mode."""

import time

import pytest

from rig import wait_for
from rig.engines import HALTMERE
from rig.helper_pipe import Command, Kind, Status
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


def _ipv6_advertised_again(world):
    world.client.run("ip", "-6", "route", "add", "default", "via", ROUTER_IPV6, "dev", "eth0", check=True)


def _wifi_beside_the_cable(world):
    """A second adapter with a default route of its own, as a Wi-Fi beside the cable brings."""
    world.client.link("wlan9", world.add_host("hotspot"), "wlan0")
    world.client.ip("address add 10.99.0.2/24 dev wlan9", "route add default via 10.99.0.1 dev wlan9")


# Traffic leaves by the default that came back: what the dead kill switch still holds away would only keep one family
# or one adapter closed, so the service puts it back by itself, and no client has to let the kill switch go.
@pytest.mark.parametrize("comes_back", [_ipv6_advertised_again, _wifi_beside_the_cable],
                         ids=["one family by its router", "a default on another adapter"])
def test_a_default_back_beside_a_dead_kill_switch_opens_all_that_it_closed(world, computer, comes_back):
    kill_it_while_armed(computer)
    comes_back(world)
    assert not is_active(computer)
    wait_for(lambda: not (computer.folder / RECORD).exists(), "the service to end the record")
    assert set(computer.original_routes) <= set(computer.routes())
    assert "putting back what may go back and ending its record" in computer.service.log()
    assert not is_active(computer)


# A connection that starts as a default comes back would hold that look off while it waits for its tunnel, and meet
# the other family still closed: the service ends the record first.
def test_a_connection_that_starts_once_a_default_is_back_finds_the_rest_open(world, computer):
    kill_it_while_armed(computer)
    _ipv6_advertised_again(world)
    assert computer.add(Kind.DNS, [";lumrel dns 127.0.0.53"])
    assert computer.succeeds(Command.START_CONFIG)
    assert not (computer.folder / RECORD).exists()
    assert set(computer.original_routes) <= set(computer.routes())
    computer.disconnect()


def _routers(computer):
    return {route.split()[2] for route in defaults(computer)}


# Another network with the same subnet, as the record is left by a dead kill switch: its router is not the one that
# the record holds, and the one that the record holds may be anybody's there.
OTHER_ROUTERS = {"192.168.77.254", "fd00:77::254"}


def test_a_left_record_puts_back_no_router_of_another_network(world, computer):
    kill_it_while_armed(computer)
    world.client.ip(*(f"route add default via {router} dev eth0" for router in OTHER_ROUTERS))
    computer.client.ok(Command.START_HALTMERE)
    computer.service.wait_for_log("armed at start (immediate mode)", count=2)
    wait_for(lambda: not defaults(computer), "the other network's defaults to go")

    computer.client.ok(Command.STOP_HALTMERE)
    wait_for(lambda: _routers(computer) == OTHER_ROUTERS, "the other network's defaults to be back", timeout=20)
    assert not (computer.folder / RECORD).exists() and not is_active(computer)
    assert "Not putting back the default route via 192.168.77.1 " in computer.service.log()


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


def _kill_it_and_read_its_record(computer):
    """Its boot line and the lines of the two defaults that it took."""
    kill_it_while_armed(computer)
    lines = (computer.folder / RECORD).read_text().splitlines()
    boot = [line for line in lines if line.startswith("boot ")]
    taken = [line for line in lines if line.startswith("default ")]
    assert boot and len(taken) == 2
    return boot, taken


# An older version wrote no word of whose the defaults in the connection's record were: its teardown left those of a
# connection to the armed kill switch in a record that held them alone. A dead kill switch holds them closed too.
def test_what_the_teardown_of_an_older_version_left_to_a_dead_kill_switch_stays_closed_until_it_is_let_go(computer):
    boot, taken = _kill_it_and_read_its_record(computer)
    (computer.folder / "network.restore").write_text("\n".join([*boot, "added-are-own", *taken, ""]))
    (computer.folder / RECORD).write_text("\n".join([*boot, ""]))

    for _ in range(20):  # past three of the service's looks
        assert is_active(computer) and not defaults(computer)
        time.sleep(0.5)
    _claim_again(computer)
    assert is_active(computer) and not defaults(computer)
    stop_and_see_everything_back(computer)
    assert not (computer.folder / "network.restore").exists()


# As a stop leaves what a teardown left to a dead kill switch when it cannot put it back: the kill switch's own record
# ended, and the defaults still away in the connection's record. The user has let the network go; nothing holds it
# closed, nor says so, and the service's next look puts them back.
def test_the_defaults_that_a_stop_could_not_put_back_go_back_at_the_services_next_look(computer):
    boot, taken = _kill_it_and_read_its_record(computer)
    (computer.folder / "network.restore").write_text(
        "\n".join([*boot, "added-are-own", "defaults-of killswitch", *taken, ""]))
    (computer.folder / RECORD).unlink()

    def back():
        assert not is_active(computer)
        return computer.routes() == computer.original_routes and not (computer.folder / "network.restore").exists()

    wait_for(back, "the defaults to be back and the record ended", timeout=10)
    assert "default routes are still away for it; putting back what may go back" in computer.service.log()
    assert not computer.wine.process_ids(HALTMERE)


# A kill switch that runs holds what a teardown left to it whether or not its own record is there: the service's look
# puts nothing back beside it, and only letting it go does.
def test_what_a_teardown_left_stays_away_beside_a_running_kill_switch_without_a_record(computer):
    arm(computer)
    lines = (computer.folder / RECORD).read_text().splitlines()
    taken = [line for line in lines if line.startswith("default ")]
    assert len(taken) == 2
    left = "\n".join([*[line for line in lines if line.startswith("boot ")], "added-are-own", "defaults-of killswitch",
                      *taken, ""])
    (computer.folder / "network.restore").write_text(left)
    (computer.folder / RECORD).unlink()

    for _ in range(8):  # past two of the service's looks
        assert is_active(computer) and not defaults(computer)
        time.sleep(0.5)
    assert (computer.folder / "network.restore").read_text() == left
    assert "default routes are still away for it" not in computer.service.log()
    computer.client.ok(Command.STOP_HALTMERE)
    wait_for(lambda: computer.routes() == computer.original_routes, "every route to be back", timeout=20)
    assert not is_active(computer) and not (computer.folder / "network.restore").exists()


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
