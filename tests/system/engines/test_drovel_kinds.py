"""Sirrow and Shadowsocks through the pipe of the real service."""

import socket

from rig import registry, wait_for
from rig.certificates import Authority
from rig.helper_pipe import Command, Kind
from rig.peers import CIPHERS, PASSWORD, USERNAME, shadowsocks_server, sirrow_server, socks_server
from rig.servers import WebServer, payload
from rig.world import CLIENT_IPV4, CLIENT_IPV6

DOWNLOAD = 300_000
CHROME_POLICY = r"HKEY_LOCAL_MACHINE\Software\Policies\Google\Chrome"


def test_shadowsocks_carries_traffic_and_leaves_nothing_behind(world, computer, site, bank):
    password = "/b64+like@pass word="
    server = shadowsocks_server(world, password=password)
    world.add_name("ss.example", server.address)
    computer.connect(Kind.SHADOWSOCKS,
                     [f"remote ss.example:{server.port}", "wlist bank.example", ";lumrel bypass domain_suffix bank.example",
                      ";lumrel setproxy", ";lumrel traceconnections"],
                     credentials=(CIPHERS[0], password))

    assert computer.goes_directly(bank.url(), "socks") and not computer.goes_directly(site.url(), "http")
    assert computer.fetch(site.url(f"/bytes/{DOWNLOAD}"), "socks") == payload(DOWNLOAD)
    computer.wait_for_download(DOWNLOAD)
    assert f"site.example from {CLIENT_IPV4}" not in world.names_asked()
    assert any(route.startswith(f"{server.address} via") for route in computer.routes())
    assert computer.proxy.read().server == "http=127.0.0.1:16005;https=127.0.0.1:16005;socks=127.0.0.1:16005"
    assert computer.engines.winhttp_proxy() == "127.0.0.1:16005"
    assert registry.read(computer.wine, CHROME_POLICY) == {"MaxConnectionsPerProxy": 99}
    assert "Connected to remote endpoint" in computer.engine_log()
    assert password not in computer.engine_log() + computer.service.log()

    computer.disconnect()
    assert not registry.read(computer.wine, CHROME_POLICY)


def test_sirrow_with_a_pac_file_address_rules_and_sharing(world, computer, site, bank):
    authority = Authority(world.folder)
    server = sirrow_server(world, authority)
    printer = WebServer(world, "printer.example", "198.51.100.30")
    (computer.wine.drive_c / "windows/system32/drivers/etc/hosts").write_text(f"{printer.address} printer.example\n")
    computer.connect(Kind.SIRROW,
                     [f"connect sirrow.example:{server.port} cert_file=ca.crt", f";lumrel bypass ip {bank.address}",
                      ";lumrel setpac", ";lumrel allowext", f";lumrel accept {CLIENT_IPV4}"],
                     secrets={"ca.crt": authority.certificate.read_bytes()}, credentials=(USERNAME, PASSWORD))

    assert not computer.goes_directly(site.url(), "socks")
    assert computer.goes_directly(bank.url(), "http") and computer.goes_directly(printer.url(), "http")
    assert b"PROXY 127.0.0.1:16005" in computer.fetch(computer.proxy.read().autoconfig_url)
    assert [file.name for file in (computer.folder / "drovel+www").iterdir()] == ["proxy.pac"]
    assert computer.listeners()["socks"][1] == {"host": CLIENT_IPV4, "port": 16005}
    world.internet.run("curl", "-sS", "--fail", "--proxy", f"socks5h://{CLIENT_IPV4}:16005", site.url())
    computer.disconnect()


def test_drovel_takes_other_upstreams_and_redirect_rules(world, computer, site):
    other = socks_server(world)
    computer.connect(Kind.SHADOWSOCKS,
                     ["remote 203.0.113.20:8388", f";lumrel altdest other:{other.uri}", f"rlist {site.name}%other",
                      "redir any 80 443", f";lumrel ipv4 {CLIENT_IPV4}", f";lumrel ipv6 {CLIENT_IPV6}",
                      ";lumrel skip 10.0.0.0/8", ";lumrel showroutingdecisions"], credentials=(CIPHERS[0], PASSWORD))
    assert computer.fetch(site.url(), "http").decode() == other.address
    assert all(f"Service '{name}' listening" in computer.engine_log() for name in ("forward4", "forward6"))
    computer.disconnect()


def test_a_failed_start_tells_why_and_undoes_everything(world, computer):
    def failure(*lines, credentials=(CIPHERS[0], PASSWORD)):
        assert computer.add(Kind.SHADOWSOCKS, [*lines, ";lumrel setproxy"], credentials=credentials)
        assert not computer.succeeds(Command.START_CONFIG)
        return computer.text(Command.GET_LOG)

    remote = "remote 203.0.113.20:8388"
    world.add_name("other.example", "203.0.113.1")
    assert "usable address" in failure("remote unknown.example:8388")
    assert "credentials cannot be passed on" in failure(remote, credentials=(CIPHERS[0], "x\n}\nservice evil {"))
    assert "unknown shadowsocks cipher" in failure(remote, credentials=("rot13", PASSWORD))
    with socket.create_server(("127.0.0.1", 16005)):
        assert "Another program is using port 16005" in failure(remote)
    computer.proxy.order_faults(refuse_writes=[0])
    assert "Failed to set the system proxy" in failure(remote)
    computer.assert_nothing_is_left()


def test_the_counters_fail_once_the_engine_has_died(world, computer):
    computer.connect(Kind.SHADOWSOCKS, ["remote 203.0.113.20:8388", ";lumrel setproxy"], credentials=(CIPHERS[0], PASSWORD))
    assert computer.succeeds(Command.GET_TRANSFERRED)
    computer.fetch("http://127.0.0.1:16004/term", host="drovel")
    wait_for(lambda: not computer.succeeds(Command.GET_TRANSFERRED), "the engine's death to show")
    computer.disconnect()
