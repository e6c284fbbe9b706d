"""TUN mode: the real twinrun and engines, with the stand-in for tun2proxy."""

import json

from rig import wait_for
from rig.dns_settings import TUN_DNS
from rig.engines import TUN2PROXY
from rig.helper_pipe import Command, Kind
from rig.peers import CIPHERS, PASSWORD, shadowsocks_server
from rig.vpn_servers import XrayServer
from rig.world import CLIENT_IPV4, ROUTER_IPV4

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
