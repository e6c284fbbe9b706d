"""Connection control with the real service, engines and servers."""

import json
import os
import signal
import socket
import time

import pytest

from rig import wait_for
from rig.api_server import ApiServer
from rig.certificates import Authority
from rig.connection_driver import (CANCELLED, CONNECTED, CONNECTING, DISCONNECTING, FAILED, NOT_CONNECTED, STARTING,
                                   SUSPENDED, SUSPENDING, USERS_PROXY, ConnectionDriver)
from rig.drovel import PROGRAM as DROVEL, PROXY_PORT
from rig.engines import TUN2PROXY
from rig.leaks import bring_tunnel_up
from rig.peers import USERNAME, shadowsocks_server, sirrow_server
from rig.servers import TcpServer, WebServer
from rig.vpn_servers import TUNNEL_TEST_ADDRESS, OpenVpnServer, XrayServer
from rig.world import CLIENT_IPV4, ROUTER_IPV4, ROUTER_IPV6

DOWNLOAD = 200_000
SOCKS = f"socks5h://127.0.0.1:{PROXY_PORT}"
RESTART = (SUSPENDING, SUSPENDED, STARTING, CONNECTING, CONNECTED)


@pytest.fixture
def driver(world):
    return ConnectionDriver(world)


@pytest.fixture
def site(world):
    return WebServer(world, "site.example", "198.51.100.10")


@pytest.fixture
def connected(world, driver):
    """Over Shadowsocks."""
    driver.add_shadowsocks("ss", shadowsocks_server(world))
    driver.connect("ss")
    return driver


def fetch(world, url, proxy=""):
    return world.client.run("curl", "-sS", "--fail", "-m", 60, "--noproxy", "", "--proxy", proxy, url, text=False).stdout


def is_tunnelled(world, site, proxy=""):
    return fetch(world, site.url(), proxy).decode() != CLIENT_IPV4


def test_every_type_carries_traffic_and_gives_way_to_the_next(world, site):
    api = ApiServer.for_product(world)
    driver = ConnectionDriver(world)
    sirrow, openvpn = sirrow_server(world, api.authority), OpenVpnServer(world, api.authority)
    probe = WebServer(world, "probe.example", TUNNEL_TEST_ADDRESS, 88)
    driver.add_shadowsocks("ss", shadowsocks_server(world))
    driver.add("sirrow", "sirrow", [f"connect sirrow.example:{sirrow.port} cert_file=ca.crt"], secrets=openvpn.secrets)
    driver.add("xray", "xray", blobs=[json.dumps(XrayServer(world).configuration)])
    driver.add("ovpn", "openvpn", openvpn.properties, secrets=openvpn.secrets)

    # Xray runs in TUN mode by default.
    for number, (name, proxy) in enumerate({"ss": SOCKS, "sirrow": SOCKS, "xray": "", "ovpn": ""}.items()):
        assert driver("dispatch", name)
        driver.expect(*[DISCONNECTING, NOT_CONNECTED] * (number > 0), STARTING, CONNECTING, CONNECTED)
        assert driver("status")["received"] < DOWNLOAD
        assert is_tunnelled(world, site, proxy), name
        fetch(world, site.url(f"/bytes/{DOWNLOAD}"), proxy)
        status = wait_for(lambda: (now := driver("status"))["received"] >= DOWNLOAD and now["public"][0] and now,
                          f"the statistics and the public address of {name}")
        assert status["public"][0] != CLIENT_IPV4 and status["duration"] > 0
        assert status["uplink"] == ["eth0", CLIENT_IPV4]
        wait_for(lambda: driver.log().count("The VPN server answers through the tunnel") == number + 1, name)

    driver.disconnect()
    assert len(probe.requests) == 4 and CLIENT_IPV4 not in probe.clients
    assert not driver.posts("VPNReachabilityFailed") and not driver.posts("NetworkUnexpectedProxyChange")
    assert all(f" {engine}: " in driver.log() for engine in ("drovel", "xray", "openvpn"))
    assert driver("status")["public"] == ["", ""]


def test_sharing_bypass_rules_and_the_warnings(world, driver, site):
    silent = TcpServer(world, TUNNEL_TEST_ADDRESS, 88, lambda connection: None)
    driver("bypass", {"type": "exact_domain", "value": site.name})
    for key in ("BypassVPN", "ShareProxyConnection"):
        driver("set", key, True)
    authority = Authority(world.folder)
    sirrow = sirrow_server(world, authority)
    driver.add("sirrow", "sirrow", [";lumrel setproxy", f"connect sirrow.example:{sirrow.port} cert_file=ca.crt"],
               secrets={"ca.crt": authority.certificate.read_bytes()})
    driver.connect("sirrow")

    assert CLIENT_IPV4 in driver("status")["listeners"]
    assert not is_tunnelled(world, site, f"socks5h://{CLIENT_IPV4}:{PROXY_PORT}")
    wait_for(lambda: driver.posts("VPNReachabilityFailed"))
    assert len(silent.clients) == 3, "the check gives up after its third attempt"

    wait_for(lambda: driver.posts("NetworkConfigurationProxiesDidChange"))
    assert not driver.posts("NetworkUnexpectedProxyChange")
    driver.proxy.write(USERS_PROXY)
    wait_for(lambda: driver.posts("NetworkUnexpectedProxyChange"))
    driver.disconnect()


def test_failed_and_cancelled_starts_leave_nothing_behind(world, driver):
    openvpn = OpenVpnServer(world, Authority(world.folder))
    driver.add("refused", "openvpn", openvpn.properties, secrets=openvpn.secrets, credentials=(USERNAME, "wrong"))
    driver.add("hostile", "openvpn", [*openvpn.properties, "up evil.exe"], secrets=openvpn.secrets)
    driver.add("silent", "openvpn", [line.replace("1194", "1195") for line in openvpn.properties], secrets=openvpn.secrets)
    driver.add_shadowsocks("ss", shadowsocks_server(world))

    def ends(state):
        wait_for(lambda: driver("status")["idle"] and driver.new_states()[-1:] == [state], f"state {state}")
        driver.skip_states()
        driver.assert_nothing_is_left()

    for name in ("refused", "hostile"):
        driver("dispatch", name)
        ends(FAILED)
    with socket.create_server(("127.0.0.1", PROXY_PORT)):
        driver("dispatch", "ss")
        ends(FAILED)

    runs = len(driver.engines.runs)
    driver("dispatch", "silent")
    wait_for(lambda: len(driver.engines.runs) > runs, "OpenVPN's start")
    driver("collect_all")
    ends(CANCELLED)


def test_it_comes_back_after_a_killed_engine_a_killed_helper_and_sleep(world, connected, site):
    driver = connected
    os.kill(*driver.wine.process_ids(DROVEL), signal.SIGKILL)
    driver.expect(*RESTART)
    assert is_tunnelled(world, site, SOCKS)

    driver.service.kill()
    driver.expect(SUSPENDING, SUSPENDED)
    assert driver.proxy.read() == USERS_PROXY
    driver.service.start()  # Wine never tells the client that a killed service has stopped
    wait_for(lambda: driver.new_states()[-1:] == [CONNECTED], "the restart")
    driver.skip_states()
    assert is_tunnelled(world, site, SOCKS)

    driver("sleep")
    driver.expect(SUSPENDING, SUSPENDED)
    driver.assert_nothing_is_left()
    woke = time.monotonic()
    driver("wake")
    driver.expect(STARTING)
    assert time.monotonic() - woke >= 2.1
    driver.expect(CONNECTING, CONNECTED)
    driver.disconnect()


def test_it_follows_the_uplink_and_ignores_tunnels(world, connected, site):
    driver = connected
    defaults = [f"default via {router}" for router in (ROUTER_IPV4, ROUTER_IPV6)]
    assert driver("status")["gateways"] == [ROUTER_IPV4, ROUTER_IPV6]
    world.client.ip(*(f"route delete {route}" for route in defaults))
    driver.expect(SUSPENDING, SUSPENDED)
    wait_for(lambda: driver("status")["uplink"] == ["", ""])
    driver.add("other", "dns")
    assert not driver("dispatch", "other") and "V34A3D" in driver("status")["boxes"][0]
    assert driver.posts("NetworkConfigurationLinkDidChange")

    world.client.ip(*(f"route add {route}" for route in defaults))
    driver.expect(STARTING, CONNECTING, CONNECTED)

    world.internet.ip("address add 192.168.77.254/24 dev lan0")
    world.client.ip("route replace default via 192.168.77.254")
    driver.expect(*RESTART)
    assert is_tunnelled(world, site, SOCKS)

    bring_tunnel_up(world)
    world.client.ip("route delete default")
    assert not driver("dispatch", "ss")  # refused as a repeat, after a fresh look at the network
    assert driver("status")["uplink"] == ["eth0", CLIENT_IPV4]
    driver("collect_all")
    driver.expect(DISCONNECTING, NOT_CONNECTED)


def test_the_kill_switch_outlives_a_failed_connection(world, driver):
    driver.add("xray", "xray", blobs=[json.dumps(XrayServer(world).configuration)])
    driver("set", "EnableTunModeKillswitch", True)
    driver.connect("xray")
    wait_for(lambda: "tunnel routes present" in driver.log(), "the kill switch to see the tunnel")

    driver.engines.crash(TUN2PROXY)
    driver.expect(DISCONNECTING, FAILED)
    wait_for(lambda: driver.posts("ConnectionKillswitchActiveAfterFailure"), "the notification")
    wait_for(lambda: not world.client.ip("route show default"), "the kill switch to close the network")

    assert driver("stop_kill_switch")
    driver.connect("xray")
    driver.disconnect()


def test_openvpn_stays_up_though_its_kill_switch_removes_the_default_routes(world, driver, site):
    openvpn = OpenVpnServer(world, Authority(world.folder))
    driver.add("ovpn", "openvpn", openvpn.properties, secrets=openvpn.secrets)
    driver("set", "EnableHaltmere", True)
    driver.connect("ovpn")
    wait_for(lambda: not any(route.startswith("default") for route in driver.routes()), "the kill switch to arm")

    assert not driver("dispatch", "ovpn")  # refused as a repeat, after a fresh look at the network
    assert driver("status")["gateways"] == [ROUTER_IPV4, ROUTER_IPV6]
    assert is_tunnelled(world, site)
    driver.disconnect()


def test_hundreds_of_random_wishes_end_idle(world, driver):
    server = shadowsocks_server(world)
    for name in ("first", "second"):
        driver.add_shadowsocks(name, server)
    driver.add("broken", "shadowsocks")
    driver("fidget", 100, 60)
    driver("fidget", 5, 2500)
    driver("collect_all")
    assert driver("status")["idle"]
    driver.assert_nothing_is_left()
    driver.skip_states()
    driver.connect("first")
