"""The unchanged haltmere against a real routing table, with real packets."""

import re

import pytest

from rig import wait_for
from rig.ip_helper import install_ip_helper
from rig.leaks import EXCEPTIONS, KINDS, LeakDetector, bring_tunnel_up, drop_tunnel_routes
from rig.planted_links import PLANT_NAMES, PLANTS
from rig.stop_window import WM_CLOSE, WM_ENDSESSION, send_message
from rig.world import ROUTER_IPV4, ROUTER_IPV6


@pytest.fixture
def haltmere(wine):
    install_ip_helper(wine)
    return wine.install("com.zembric.haltmere.exe")


def routes(world):
    return sorted(world.client.ip("route show table main").splitlines() +
                  world.client.run("ip", "-6", "route", "show").stdout.splitlines())


@pytest.mark.parametrize("notifications", ["working", "silent"])
def test_nothing_but_the_exceptions_leaks_once_the_tunnel_is_gone(world, wine, haltmere, notifications):
    detector = world.keep(LeakDetector(world))
    assert detector.arriving() == KINDS
    bring_tunnel_up(world)
    switch = wine.spawn(haltmere, "--tunnel", "WinTun", *EXCEPTIONS, env={"STANDIN_NOTIFICATIONS": notifications})
    switch.wait_for_output("tunnel routes present (1 tunnel adapter(s) up)")
    assert "armed" not in switch.output()

    drop_tunnel_routes(world)
    switch.wait_for_output("added exception 2001:db8::5/128")
    allowed = {kind for kind in KINDS if kind[0] in EXCEPTIONS}
    assert detector.arriving() == allowed

    world.client.ip(f"route add default via {ROUTER_IPV4}")
    wait_for(lambda: switch.output().count(f" deleted 0.0.0.0/0 via {ROUTER_IPV4} if 2 metric 0 NetMgmt on eth0") == 2)
    assert detector.arriving() == allowed

    send_message(wine, "Haltmere", WM_CLOSE)
    assert switch.wait(60) == 0
    assert "stopping, armed: putting 2 route(s) back" in switch.output()
    assert detector.arriving() == KINDS


def test_the_routes_are_back_before_the_end_of_the_session_is_answered(world, wine, haltmere):
    world.client.ip(f"route add {EXCEPTIONS[0]} via {ROUTER_IPV4}")  # not haltmere's to remove
    original = routes(world)
    switch = wine.spawn(haltmere, *EXCEPTIONS)
    switch.wait_for_output("added exception 2001:db8::5/128")

    send_message(wine, "Haltmere", WM_ENDSESSION, 0)
    assert not [route for route in routes(world) if route.startswith("default")]
    send_message(wine, "Haltmere", WM_ENDSESSION, 1)
    assert routes(world) == original
    assert switch.wait(60) == 0


def test_a_failed_start_puts_back_what_was_deleted(world, wine, haltmere):
    original = routes(world)
    result = wine.run(haltmere, env={"STANDIN_NOTIFICATIONS": "refuse-routes"})
    assert result.returncode == 1
    assert "NotifyRouteChange2 failed: 8\n" in result.stdout
    assert "restored 0.0.0.0/0" in result.stdout
    assert routes(world) == original


def test_losing_the_uplink_arms_it(world, wine, haltmere):
    bring_tunnel_up(world)
    switch = wine.spawn(haltmere, "--tunnel", "wintun", "--uplink", "ETH0")
    switch.wait_for_output("uplink up: eth0")
    world.client.ip("link set eth0 down")
    switch.wait_for_output("armed: the uplink 'ETH0' ")


def test_a_default_that_a_router_advertised_comes_back_with_what_is_left_of_its_lifetime(world, wine, haltmere):
    world.client.run("ip", "-6", "route", "replace", "default", "via", ROUTER_IPV6, "expires", 1800, check=True)
    switch = wine.spawn(haltmere)
    switch.wait_for_output(f"deleted ::/0 via {ROUTER_IPV6}")
    send_message(wine, "Haltmere", WM_CLOSE)
    assert switch.wait(60) == 0

    assert f"restored ::/0 via {ROUTER_IPV6} " in switch.output()
    left = re.search(r" expires (\d+)sec", world.client.run("ip", "-6", "route", "show", "default").stdout)
    assert left and 0 < int(left[1]) <= 1800
    ipv4 = world.client.ip("route show default")
    assert f"via {ROUTER_IPV4} " in ipv4 and "expires" not in ipv4  # immortal as it was


# Planted after the service wrote its record: haltmere, which runs as SYSTEM, writes through none of them.
@pytest.mark.parametrize("plant", PLANTS, ids=PLANT_NAMES)
def test_a_link_at_the_record_leads_nowhere(world, wine, haltmere, plant):
    original = routes(world)
    folder = wine.drive_c / "work"
    folder.mkdir()
    untouched = plant(wine, folder / "killswitch.restore")
    switch = wine.spawn(haltmere, "--record", wine.windows_path(folder / "killswitch.restore"))
    switch.wait_for_output(f"deleted ::/0 via {ROUTER_IPV6}")
    assert untouched()
    send_message(wine, "Haltmere", WM_CLOSE)
    assert switch.wait(60) == 0
    assert untouched() and routes(world) == original
