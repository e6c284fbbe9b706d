"""TUN mode: the real twinrun and engines, with the stand-in for tun2proxy."""

import json
import re
import time

import pytest

from rig import wait_for
from rig.dns_settings import TUN_DNS
from rig.engines import HALTMERE, TUN2PROXY
from rig.helper_pipe import Command, Kind, Status
from rig.peers import CIPHERS, PASSWORD, shadowsocks_server
from rig.vpn_servers import XrayServer
from rig.world import CLIENT_IPV4, ROUTER_IPV4, ROUTER_IPV6

TUN_MODE = [";lumrel settunproxy", ";lumrel omitsystemproxy"]


def route_to(world, address):
    return world.client.ip(f"route get {address}")


def test_everything_but_the_servers_and_the_bypassed_enters_the_tunnel(world, computer, site, bank):
    server = XrayServer(world)
    computer.connect(Kind.XRAY, [*TUN_MODE, f";lumrel sendthrough_ipv4 {CLIENT_IPV4}", ";lumrel traceconnections",
                                 ";lumrel bypass cidr 10.128.0.0/9", ";lumrel bypass domain_suffix bank.example",
                                 ";lumrel bypass dns_only cdn.example", json.dumps(server.configuration)])

    assert computer.fetch(site.url()).decode() == server.address
    assert computer.goes_directly(bank.url(), "socks")
    assert all("dev eth0" in route_to(world, address) for address in (server.address, "10.200.0.1", "10.255.0.2"))
    assert all("wintun" in route_to(world, address) for address in ("10.255.0.1", "2001:db8::1"))
    assert "Beginning #" in (computer.folder / "tun2proxy.log").read_text()
    for part in (r"cdn.example\0.cdn.example", ROUTER_IPV4, TUN_DNS):
        assert part in computer.split_dns()

    computer.client.ok(Command.START_HALTMERE)
    computer.service.wait_for_log("killswitch: ")
    computer.service.wait_for_log("tunnel routes present")
    computer.client.ok(Command.STOP_HALTMERE)
    computer.disconnect()


def test_the_routes_are_restored_after_tun2proxy_has_crashed(world, computer, site, bank):
    server = shadowsocks_server(world)
    computer.connect(Kind.SHADOWSOCKS, [*TUN_MODE, f"remote {server.address}:{server.port}", f"blist {bank.address}"],
                     credentials=(CIPHERS[0], PASSWORD))
    assert not computer.goes_directly(site.url()) and computer.goes_directly(bank.url())

    world.client.ip("route delete default")  # as the real one may have done
    computer.engines.crash(TUN2PROXY)
    wait_for(lambda: not computer.succeeds(Command.GET_TRANSFERRED), "the engine's death to show")
    computer.disconnect()


def _stop_the_kill_switch(computer):
    computer.client.ok(Command.STOP_HALTMERE)


def _kill_it_claim_again_and_stop_it(computer):
    computer.world.wine.kill(HALTMERE)
    computer.service.wait_for_log("they are put back when the killswitch is stopped")
    computer.client = computer.service.claim()
    assert not any(route.startswith("default") for route in computer.routes())  # the user may still want it
    computer.client.ok(Command.STOP_HALTMERE)


def _kill_it_and_have_one_family_back(computer):
    """Traffic leaves by the advertised default then, so the other family's comes back as well, without a stop."""
    computer.world.wine.kill(HALTMERE)
    computer.service.wait_for_log("they are put back when the killswitch is stopped")
    computer.world.client.run("ip", "-6", "route", "add", "default", "via", ROUTER_IPV6, "dev", "eth0", check=True)


@pytest.mark.parametrize("end", [_stop_the_kill_switch, _kill_it_claim_again_and_stop_it,
                                 _kill_it_and_have_one_family_back],
                         ids=["stopped", "killed, then a new claim and a stop", "killed, then one family back"])
def test_the_defaults_that_a_teardown_left_to_the_armed_kill_switch_come_back_when_it_ends(world, computer, end):
    server = shadowsocks_server(world)
    computer.connect(Kind.SHADOWSOCKS, [*TUN_MODE, f"remote {server.address}:{server.port}"],
                     credentials=(CIPHERS[0], PASSWORD))
    world.client.ip("route delete default")  # as the real one may have done, before the kill switch was started
    computer.client.ok(Command.START_HALTMERE)
    computer.service.wait_for_log("tunnel routes present")
    computer.engines.crash(TUN2PROXY)
    computer.service.wait_for_log("armed: the tunnel's routes are gone")
    wait_for(lambda: not computer.succeeds(Command.GET_TRANSFERRED), "the engine's death to show")
    computer.ask(Command.STOP_CONFIG)  # as after a failure: the kill switch stays
    assert not any(route.startswith("default") for route in computer.routes())

    end(computer)
    wait_for(lambda: computer.routes() == computer.original_routes, "the routes to be back", timeout=20)
    computer.assert_nothing_is_left()


def _defaults(computer):
    return [route for route in computer.routes() if route.startswith("default")]


def _is_active(computer):
    return computer.client.ok(Command.HALTMERE_ACTIVE) == b"\x01"


def _assert_closed(computer):
    assert _is_active(computer) and not _defaults(computer), computer.service.log()


def _stop_it(computer):
    computer.client.ok(Command.STOP_HALTMERE)


def _claim_again_and_stop_it(computer):
    computer.client = computer.service.claim()
    _assert_closed(computer)
    _stop_it(computer)


def _restart_the_service_and_stop_it(computer):
    computer.service.kill()
    computer.start_service()
    _assert_closed(computer)
    _stop_it(computer)


def _start_it_again_and_stop_it(computer):
    computer.client.ok(Command.START_HALTMERE)
    computer.service.wait_for_log("armed at start (immediate mode)")
    _assert_closed(computer)
    _stop_it(computer)


def _have_one_family_back(computer):
    computer.world.client.run("ip", "-6", "route", "add", "default", "via", ROUTER_IPV6, "dev", "eth0", check=True)
    wait_for(lambda: not (computer.folder / "killswitch.restore").exists(), "the service to end the record")
    assert not _is_active(computer)


def _arm_beside_an_engine_that_took_the_defaults(world, computer):
    """A TUN connection whose engine took both defaults as the tunnel came up, so the kill switch, started after,
    records none."""
    server = shadowsocks_server(world)
    computer.connect(Kind.SHADOWSOCKS, [*TUN_MODE, f"remote {server.address}:{server.port}"],
                     credentials=(CIPHERS[0], PASSWORD))
    world.client.ip("route delete default")  # as the real one may have done, before the kill switch was started
    world.client.run("ip", "-6", "route", "delete", "default", check=True)
    computer.client.ok(Command.START_HALTMERE)
    computer.service.wait_for_log("tunnel routes present")


def _leave_the_teardown_to_a_dead_kill_switch(world, computer):
    """The tunnel dies, the connection is torn down while the kill switch holds the network closed, and then the kill
    switch is killed."""
    _arm_beside_an_engine_that_took_the_defaults(world, computer)
    computer.engines.crash(TUN2PROXY)
    computer.service.wait_for_log("armed: the tunnel's routes are gone")
    wait_for(lambda: not computer.succeeds(Command.GET_TRANSFERRED), "the engine's death to show")
    computer.ask(Command.STOP_CONFIG)  # as after a failure: the kill switch stays
    computer.world.wine.kill(HALTMERE)
    computer.service.wait_for_log("closed its output")


# The engine took both defaults before the kill switch started, so its own record holds none: all that it holds
# closed is what the teardown left to it, and that stays away as what it took would.
@pytest.mark.parametrize("end", [_stop_it, _claim_again_and_stop_it, _restart_the_service_and_stop_it,
                                 _start_it_again_and_stop_it, _have_one_family_back],
                         ids=["stopped", "a new claim, then a stop", "a restart, then a stop", "started again, then a stop",
                              "one family back"])
def test_a_dead_kill_switch_keeps_closed_what_a_teardown_left_to_it_of_both_families(world, computer, end):
    _leave_the_teardown_to_a_dead_kill_switch(world, computer)

    # Past three of the service's looks.
    for _ in range(20):
        _assert_closed(computer)
        time.sleep(0.5)
    assert "they are put back when the killswitch is stopped" in computer.service.log()

    end(computer)
    wait_for(lambda: computer.routes() == computer.original_routes, "the routes to be back", timeout=20)
    computer.assert_nothing_is_left()


def _tear_it_down(computer):
    computer.ask(Command.STOP_CONFIG)  # as after a failure: the kill switch stays


def _restart_the_service(computer):
    """As when the service ends before the teardown has left anything to the kill switch."""
    computer.service.kill()
    computer.start_service()


def _refuse_put_backs(computer, routers):
    """Has Windows refuse to add their routes, as it refuses one for an adapter that it cannot find."""
    (computer.wine.drive_c / "refused routers.txt").write_text("".join(f"{router}\n" for router in routers))


def _let_them_go_back(computer):
    (computer.wine.drive_c / "refused routers.txt").unlink()


def _look_on(computer):
    pass


def _restart_the_service_meanwhile(computer):
    computer.service.kill()
    computer.start_service()


# A stop that cannot put back what a teardown left to a dead kill switch ends the kill switch's record all the same:
# the user has let the network go. Nothing holds it closed then, nor says it is, so a GUI that starts meanwhile arms
# nothing; the service's look puts the defaults back as soon as they may go back, and says once why they could not.
@pytest.mark.parametrize(("refused", "meanwhile"), [({ROUTER_IPV4, ROUTER_IPV6}, _look_on),
                                                    ({ROUTER_IPV4}, _restart_the_service_meanwhile),
                                                    ({ROUTER_IPV6}, _look_on)],
                         ids=["both families", "IPv4, and a restart of the service", "IPv6"])
def test_what_a_stop_could_not_put_back_of_what_a_teardown_left_goes_back_at_the_services_next_look(world, computer,
                                                                                                  refused, meanwhile):
    _leave_the_teardown_to_a_dead_kill_switch(world, computer)

    _refuse_put_backs(computer, refused)
    assert computer.client.status(Command.STOP_HALTMERE) == Status.ERROR
    assert not (computer.folder / "killswitch.restore").exists()
    meanwhile(computer)
    for _ in range(8):  # past two of the service's looks
        assert not _is_active(computer)
        assert not any(f"via {router} " in route for route in _defaults(computer) for router in refused)
        time.sleep(0.5)
    log = computer.service.log()
    for router in refused:
        assert log.count(f"Could not put back the default route via {router} ") == 1, log
    assert "defaults-of killswitch" in (computer.folder / "network.restore").read_text()

    _let_them_go_back(computer)
    wait_for(lambda: computer.routes() == computer.original_routes and not (computer.folder / "network.restore").exists(),
             "the routes to be back and the record ended", timeout=10)
    assert not _is_active(computer)
    for router in refused:
        assert f"Put back the default route via {router} " in computer.service.log()
    computer.assert_nothing_is_left()
    assert not computer.wine.process_ids(HALTMERE)


# Killed after it armed and before the connection is torn down: the engine that took the defaults has ended with the
# tunnel, so they are as good as left to the kill switch already, and the teardown leaves them away for it.
@pytest.mark.parametrize("then", [_tear_it_down, _restart_the_service], ids=["a teardown", "a restart of the service"])
def test_a_kill_switch_killed_between_arming_and_the_teardown_keeps_closed_what_the_engine_took(world, computer, then):
    _arm_beside_an_engine_that_took_the_defaults(world, computer)
    computer.engines.crash(TUN2PROXY)
    computer.service.wait_for_log("armed: the tunnel's routes are gone")
    wait_for(lambda: not computer.succeeds(Command.GET_TRANSFERRED), "the engine's death to show")
    computer.world.wine.kill(HALTMERE)
    computer.service.wait_for_log("closed its output")

    for step in (lambda: None, lambda: then(computer)):
        step()
        for _ in range(8):  # past two of the service's looks
            _assert_closed(computer)
            time.sleep(0.5)
    _stop_it(computer)
    wait_for(lambda: computer.routes() == computer.original_routes, "the routes to be back", timeout=20)
    computer.assert_nothing_is_left()


# The defaults that a running connection's engine took are that connection's: a kill switch that took none and was
# left none holds nothing away, and its record ends without a route put back while the tunnel still carries all.
def test_a_kill_switch_killed_beside_a_connection_whose_engine_took_the_defaults_holds_nothing(world, computer, site):
    _arm_beside_an_engine_that_took_the_defaults(world, computer)
    computer.world.wine.kill(HALTMERE)
    computer.service.wait_for_log("closed its output")

    assert not _is_active(computer)
    wait_for(lambda: not (computer.folder / "killswitch.restore").exists(), "the service to end the record")
    assert "holds no default route away; ending its record" in computer.service.log()
    for _ in range(8):  # past two of the service's looks with no kill switch recorded: the engine keeps its defaults
        assert not _defaults(computer) and not _is_active(computer)
        time.sleep(0.5)
    assert not computer.goes_directly(site.url())
    assert "default routes are still away for it" not in computer.service.log()
    computer.disconnect()


def test_a_default_that_a_router_advertised_comes_back_with_what_is_left_of_its_lifetime(world, computer):
    def ipv6(*words):
        return world.client.run("ip", "-6", "route", *words, check=True).stdout

    ipv6("replace", "default", "via", ROUTER_IPV6, "expires", 1800)
    server = shadowsocks_server(world)
    computer.connect(Kind.SHADOWSOCKS, [*TUN_MODE, f"remote {server.address}:{server.port}"],
                     credentials=(CIPHERS[0], PASSWORD))
    world.client.ip("route delete default")  # as the real one may have done
    ipv6("delete", "default")
    computer.engines.crash(TUN2PROXY)
    wait_for(lambda: not computer.succeeds(Command.GET_TRANSFERRED), "the engine's death to show")
    computer.ask(Command.STOP_CONFIG)

    left = re.search(r" expires (\d+)sec", ipv6("show", "default"))
    assert left and 0 < int(left[1]) <= 1800, computer.service.log()
    ipv4 = world.client.ip("route show default")
    assert f"via {ROUTER_IPV4} " in ipv4 and "expires" not in ipv4  # immortal as it was
    ipv6("replace", "default", "via", ROUTER_IPV6)  # for ever again, as the route was at the start
    computer.assert_nothing_is_left()


def test_a_record_of_an_earlier_start_of_windows_puts_nothing_back(world, computer):
    def ipv6(*words):
        world.client.run("ip", "-6", "route", *words, check=True)

    server = shadowsocks_server(world)
    computer.connect(Kind.SHADOWSOCKS, [*TUN_MODE, f"remote {server.address}:{server.port}"],
                     credentials=(CIPHERS[0], PASSWORD))
    computer.service.kill()
    assert (computer.folder / "network.restore").exists()
    # A restart: the volatile key that marks the start of Windows is gone, and the routes are Windows' to build anew,
    # here a network without a router yet.
    computer.wine.run("reg", "delete", r"HKLM\SOFTWARE\LumrelHelperBoot", "/f", check=True)
    world.client.ip("route delete default")
    ipv6("delete", "default")
    computer.start_service()
    assert "it is of an earlier start of Windows" in computer.service.log()
    assert not (computer.folder / "network.restore").exists()
    assert not any(route.startswith("default") for route in computer.routes())

    # The routers of the new network, and none of the old one's routes.
    world.client.ip(f"route add default via {ROUTER_IPV4}",
                    *(f"route delete {route}" for route in set(computer.routes()) - set(computer.original_routes)))
    ipv6("add", "default", "via", ROUTER_IPV6, "dev", "eth0")
    computer.assert_nothing_is_left()
