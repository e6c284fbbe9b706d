"""OpenVPN through the pipe of the real service, with Debian's client and server."""

import pytest

from rig import wait_for
from rig.certificates import Authority
from rig.engines import HALTMERE, OPENVPN
from rig.helper_pipe import Command, Kind, Status
from rig.peers import PASSWORD, USERNAME
from rig.servers import payload
from rig.vpn_servers import OpenVpnServer
from rig.world import ROUTER_IPV4, ROUTER_IPV6

DOWNLOAD = 300_000


@pytest.fixture
def authority(world):
    return Authority(world.folder)


def test_packets_cross_the_tunnel(world, computer, authority, site):
    password = 'with "quotes" and \\'
    server = OpenVpnServer(world, authority, password=password)
    computer.connect(Kind.OPENVPN, [*server.properties, ";lumrel mtu 1400"], server.secrets, (USERNAME, password))

    assert computer.fetch(site.url()).startswith(b"10.255.0.")
    assert computer.fetch(site.url(f"/bytes/{DOWNLOAD}")) == payload(DOWNLOAD)
    computer.wait_for_download(DOWNLOAD)
    assert computer.text(Command.GET_ENDPOINT) == f"{server.address}:{server.port}"
    assert computer.listeners() == {}
    assert "PUSH: Received control message: " in computer.engine_log()
    secrets = ["quotes", (computer.folder / "openvpn.password").read_text().strip()]
    visible = computer.engine_log() + computer.service.log() + " ".join(computer.engines.arguments_of(OPENVPN))
    assert not any(secret in visible for secret in secrets)

    computer.disconnect()
    assert "SIGTERM" in (computer.folder / "openvpn.log").read_text()
    assert "Failed to remove the route" not in computer.service.log()  # OpenVPN has removed its own already


def test_the_kill_switch_keeps_the_defaults_that_the_server_puts_on_the_tunnel(world, computer, authority, site):
    server = OpenVpnServer(world, authority, push=("redirect-gateway", "route-ipv6 ::/0"), ipv6=True)
    computer.connect(Kind.OPENVPN, server.properties, server.secrets, (USERNAME, PASSWORD))
    defaults = [route for route in computer.routes() if route.startswith("default")]
    tunnel = [route for route in defaults if "dev eth0" not in route]
    assert len(tunnel) == 2, defaults

    computer.client.ok(Command.START_HALTMERE)
    computer.service.wait_for_log("armed at start (immediate mode)")
    wait_for(lambda: [route for route in computer.routes() if route.startswith("default")] == tunnel,
             "the physical adapter's defaults to go")
    assert computer.fetch(site.url()).startswith(b"10.255.0.")
    assert "Lumrel OpenVPN" not in computer.service.log().split("armed at start")[1]

    computer.client.ok(Command.STOP_HALTMERE)
    computer.disconnect()


def _kill_openvpn(computer):
    computer.engines.crash(OPENVPN)
    wait_for(lambda: not computer.succeeds(Command.GET_TRANSFERRED), "the engine's death to show")
    computer.ask(Command.STOP_CONFIG)


def _kill_the_service(computer):
    computer.service.kill()
    computer.start_service()


# Without redirect-gateway the service adds the route to the server; with it OpenVPN adds the route itself.
@pytest.mark.parametrize("push, end", [((), _kill_openvpn), (("redirect-gateway def1",), _kill_openvpn),
                                       (("redirect-gateway def1",), _kill_the_service)],
                         ids=["added by the service", "added by OpenVPN", "added by OpenVPN, service killed"])
def test_the_route_to_the_server_goes_however_the_connection_ends(world, computer, authority, push, end):
    before = computer.routes()
    server = OpenVpnServer(world, authority, push=push)
    computer.connect(Kind.OPENVPN, server.properties, server.secrets, (USERNAME, PASSWORD))
    assert any(route.startswith(f"{server.address} via") for route in computer.routes())

    end(computer)
    wait_for(lambda: computer.routes() == before, "the connection's routes to go", timeout=20)
    computer.assert_nothing_is_left()


def _routed_to(computer, server):
    return any(route.startswith(f"{server.address} via") for route in computer.routes())


def _reconnected(computer, server):
    return computer.succeeds(Command.GET_TRANSFERRED) and \
        computer.text(Command.GET_ENDPOINT) == f"{server.address}:{server.port}"


def _killed_as_it_dials(computer, second):
    """Before the service has heard from OpenVPN where it went, which the record of the route does not wait for."""
    wait_for(lambda: _routed_to(computer, second), "OpenVPN to route the second server", timeout=60)
    record = computer.folder / "network.restore"
    wait_for(lambda: f" {second.address}/32 " in record.read_text(), "the route to be recorded", timeout=5)
    computer.engines.crash(OPENVPN)
    computer.ask(Command.STOP_CONFIG)


def _killed_once_routed(computer, second, armed=False):
    wait_for(lambda: _reconnected(computer, second), "OpenVPN to reconnect to the second server", timeout=60)
    assert _routed_to(computer, second)
    if armed:
        computer.client.ok(Command.START_HALTMERE)
        computer.service.wait_for_log("armed at start (immediate mode)")
        wait_for(lambda: not any(route.startswith("default via") for route in computer.routes()), "the defaults to go")
    _kill_openvpn(computer)
    if armed:
        computer.client.ok(Command.STOP_HALTMERE)


def _service_killed_once_routed(computer, second):
    wait_for(lambda: _reconnected(computer, second), "OpenVPN to reconnect to the second server", timeout=60)
    _kill_the_service(computer)


@pytest.mark.parametrize("end", [_killed_as_it_dials, _killed_once_routed,
                                 lambda computer, second: _killed_once_routed(computer, second, armed=True),
                                 _service_killed_once_routed],
                         ids=["OpenVPN killed as it dials", "OpenVPN killed once routed",
                              "OpenVPN killed once routed, armed", "the service killed"])
def test_the_route_to_a_server_that_openvpn_reconnected_to_goes_however_it_ends(world, computer, authority, end):
    before = computer.routes()
    first = OpenVpnServer(world, authority)
    reconnecting = ["remote openvpn2.example 1195 udp", 'pull-filter ignore "ping"', "ping 1", "ping-restart 3"]
    computer.connect(Kind.OPENVPN, [*first.properties, *reconnecting], first.secrets, (USERNAME, PASSWORD))
    first.process.stop()
    second = OpenVpnServer(world, authority, name="openvpn2.example", address="203.0.113.32", port=1195)

    end(computer, second)
    wait_for(lambda: computer.routes() == before, "the connection's routes to go", timeout=20)
    computer.assert_nothing_is_left()


# A host route that the user or another program adds by the network's router while OpenVPN is connected.
SOMEBODY_ELSES = f"198.51.100.99 via {ROUTER_IPV4} dev eth0"


def _route_by_router(computer, host):
    """As `ip route` shows it; None when there is none."""
    return next((route for route in computer.routes() if route.startswith(f"{host} via {ROUTER_IPV4} dev eth0")), None)


def _add_somebody_elses_route(world, computer):
    """Returns it as `ip route` shows it, once the service has seen it: its watch has recorded it, or has looked the
    connection's hosts up again to find out whose it is."""
    asked_before = world.names_asked().count("openvpn.example")
    world.client.ip(f"route add {SOMEBODY_ELSES}")
    record = computer.folder / "network.restore"
    wait_for(lambda: " 198.51.100.99/32 " in record.read_text() or
             world.names_asked().count("openvpn.example") > asked_before, "the service to see the route")
    return _route_by_router(computer, "198.51.100.99")


def _disconnect(computer):
    computer.ask(Command.STOP_CONFIG)


@pytest.mark.parametrize("end", [_disconnect, _kill_openvpn, _kill_the_service],
                         ids=["disconnected", "OpenVPN killed", "the service killed, then a claim"])
def test_a_host_route_that_somebody_else_adds_meanwhile_stays(world, computer, authority, end):
    world.add_name("bypass.example", "198.51.100.77")
    server = OpenVpnServer(world, authority)
    past_the_tunnel = ["route bypass.example 255.255.255.255 net_gateway", "route 198.51.100.78 default net_gateway"]
    computer.connect(Kind.OPENVPN, [*server.properties, *past_the_tunnel], server.secrets, (USERNAME, PASSWORD))
    for host in (server.address, "198.51.100.77", "198.51.100.78"):
        assert _route_by_router(computer, host), host
    somebody_elses = _add_somebody_elses_route(world, computer)

    end(computer)
    expected = sorted([*computer.original_routes, somebody_elses])
    wait_for(lambda: computer.routes() == expected, "the connection's routes to go, and only those", timeout=20)
    world.client.ip(f"route delete {SOMEBODY_ELSES}")
    computer.assert_nothing_is_left()


def test_a_record_of_an_earlier_version_leaves_its_host_routes_in_place(world, computer, authority):
    """It took every host route that came by the router's way, whoever added it, and did not say so."""
    server = OpenVpnServer(world, authority)
    computer.connect(Kind.OPENVPN, server.properties, server.secrets, (USERNAME, PASSWORD))
    servers_route = _route_by_router(computer, server.address)
    somebody_elses = _add_somebody_elses_route(world, computer)
    computer.service.kill()
    record = computer.folder / "network.restore"
    lines = record.read_text().splitlines()
    servers_line = next(line for line in lines if f" {server.address}/32 " in line)
    older = [line for line in lines if line.startswith(("boot ", "added "))]
    older.append(servers_line.replace(f" {server.address}/32 ", " 198.51.100.99/32 "))
    record.write_text("".join(f"{line}\n" for line in dict.fromkeys(older)))

    computer.start_service()
    wait_for(lambda: not record.exists(), "the record to go")
    assert computer.routes() == sorted([*computer.original_routes, somebody_elses, servers_route])
    for host in ("198.51.100.99", server.address):
        assert f"Leaving the route to {host}/32 via {ROUTER_IPV4} in place" in computer.service.log()
    world.client.ip(f"route delete {SOMEBODY_ELSES}", f"route delete {server.address}")
    computer.assert_nothing_is_left()


def _routers(routes):
    """Those of the default routes."""
    return {route.split()[2] for route in routes if route.startswith("default via")}


# Second routers on the network, whose defaults appear while the kill switch is armed: after a move to another network
# or a renewed lease. Their metric keeps them behind the rig's own router.
LATER_ROUTERS = ("192.168.77.254", "fd00:77::254")


@pytest.mark.parametrize("restart, later_routers", [(False, ()), (True, ()), (False, LATER_ROUTERS)],
                         ids=["", "and the service restarted", "with defaults that came after its start"])
def test_a_killed_kill_switch_keeps_the_network_closed_until_it_is_stopped(world, computer, authority, restart,
                                                                           later_routers):
    server = OpenVpnServer(world, authority, push=())
    computer.connect(Kind.OPENVPN, server.properties, server.secrets, (USERNAME, PASSWORD))
    computer.client.ok(Command.START_HALTMERE)
    computer.service.wait_for_log("armed at start (immediate mode)")
    wait_for(lambda: not any(route.startswith("default") for route in computer.routes()), "the defaults to go")
    for router in later_routers:
        world.client.ip(f"route add default via {router} dev eth0 metric 2000")
        computer.service.wait_for_log(f"deleted {'::' if ':' in router else '0.0.0.0'}/0 via {router} ")

    world.wine.kill(HALTMERE)
    computer.service.wait_for_log("they are put back when the killswitch is stopped")
    computer.ask(Command.REVERT_DNS)
    computer.ask(Command.STOP_CONFIG)
    computer.ask(Command.REMOVE_CONFIG)
    assert not any(route.startswith("default") for route in computer.routes())
    assert computer.client.ok(Command.HALTMERE_ACTIVE) == b"\x01"
    if restart:
        _kill_the_service(computer)

    computer.client.ok(Command.STOP_HALTMERE)
    expected = _routers(computer.original_routes) | set(later_routers)
    wait_for(lambda: _routers(computer.routes()) == expected, "the defaults to be back", timeout=20)
    world.client.ip(*(f"route delete default via {router}" for router in later_routers))
    assert computer.routes() == computer.original_routes
    assert computer.client.ok(Command.HALTMERE_ACTIVE) == b"\x00"
    computer.connect(Kind.OPENVPN, server.properties, server.secrets, (USERNAME, PASSWORD))
    computer.disconnect()


def test_an_adapters_second_router_comes_back_though_its_first_came_back_before(world, computer, authority):
    for router in LATER_ROUTERS:
        world.client.ip(f"route add default via {router} dev eth0 metric 2000")
    with_second_routers = computer.routes()
    server = OpenVpnServer(world, authority, push=())
    computer.connect(Kind.OPENVPN, server.properties, server.secrets, (USERNAME, PASSWORD))
    computer.client.ok(Command.START_HALTMERE)
    computer.service.wait_for_log("armed at start (immediate mode)")
    wait_for(lambda: not any(route.startswith("default") for route in computer.routes()), "the defaults to go")
    world.wine.kill(HALTMERE)
    computer.service.wait_for_log("they are put back when the killswitch is stopped")

    world.client.ip(f"route add default via {ROUTER_IPV4} dev eth0", f"route add default via {ROUTER_IPV6} dev eth0")
    computer.ask(Command.REVERT_DNS)
    computer.ask(Command.STOP_CONFIG)
    computer.ask(Command.REMOVE_CONFIG)
    computer.client.ok(Command.STOP_HALTMERE)
    expected = _routers(with_second_routers)
    wait_for(lambda: _routers(computer.routes()) == expected, "every router's defaults to be back", timeout=20)
    assert computer.routes() == with_second_routers


def test_a_wrong_password_fails_the_wait(world, computer, authority):
    server = OpenVpnServer(world, authority)
    computer.add(Kind.OPENVPN, server.properties, server.secrets, (USERNAME, "wrong"))
    computer.ask(Command.START_CONFIG)
    assert not computer.succeeds(Command.WAIT_CONN_EST)
    assert computer.text(Command.GET_LOG).startswith("Authentication failed")
    computer.disconnect()


def test_a_cancel_ends_the_wait_for_a_silent_server(computer, authority):
    lines = ["client", "dev tun", "remote 203.0.113.99", "ca ca.crt", "auth-user-pass"]
    computer.add(Kind.OPENVPN, lines, {"ca.crt": authority.certificate.read_bytes()}, (USERNAME, PASSWORD))
    computer.ask(Command.START_CONFIG)
    waiting = computer.send(Command.WAIT_CONN_EST)
    wait_for(lambda: "link remote" in (computer.folder / "openvpn.log").read_text(), "OpenVPN to dial")
    computer.ask(Command.CANCEL_START)
    assert computer.client.reply(waiting).status != Status.OK
    assert computer.text(Command.GET_LOG).startswith("The start was cancelled")
    computer.disconnect()


def test_hostile_or_broken_configurations_start_nothing(computer):
    assert not computer.add(Kind.OPENVPN, ["remote 203.0.113.99", "up calc.exe"])
    assert "Error on line 3" in computer.service.log() and "contains invalid directives" in computer.service.log()
    assert not computer.add(Kind.OPENVPN, ["remote a.example 1194", "setenv opt remote hidden.example 443"])

    assert computer.add(Kind.OPENVPN, ["remote 203.0.113.99", "ca ca.crt"], {"ca.crt": b"</ca>\nplugin evil.dll\n<ca>"})
    assert not computer.succeeds(Command.START_CONFIG)
    assert computer.engines.runs == []

    assert computer.add(Kind.OPENVPN, ["client", "remote 203.0.113.99"])  # no certificate to trust
    assert not computer.succeeds(Command.START_CONFIG)
    assert "Options error" in computer.text(Command.GET_LOG)
    computer.assert_nothing_is_left()
