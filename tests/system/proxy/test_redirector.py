"""The redirector, which exists only on Windows, with the WinDivert stand-in."""

import socket
import time

import pytest

from rig import peers
from rig.drovel import Drovel, service
from rig.minidump import read_crash
from rig.servers import WebServer, payload
from rig.windivert import Diverter
from rig.world import CLIENT_IPV4, CLIENT_IPV6


@pytest.fixture
def drovel(world):
    return Drovel(world, "windows")


def forward(upstream, host, *lines):
    return service(upstream, name="forward", kind="redirect", host=host, port=16007, lines=lines)


@pytest.mark.parametrize("kind", ["https", peers.CIPHERS[0]])
def test_connections_are_redirected_through_the_vpn(world, wine, drovel, web, upstream, kind):
    wine.install("WinDivert.dll")
    WebServer(world, "six.example", "2001:db8::10")
    remote = upstream(kind)
    applications = Diverter(world).applications
    drovel.start(forward(remote, CLIENT_IPV4, "redir = 203.0.113.0/24 80", "skip = 10.0.0.0/8"),
                 forward(remote, f"[{CLIENT_IPV6}]", "redir = any 80"), options=["-vvv", "-e"])
    assert "(ip.DstAddr < 10.0.0.0 or" in (wine.program_folder / "windivert-filter.txt").read_text()

    # tinyproxy takes no IPv6 address in a CONNECT request.
    for host in [web.address] + ["[2001:db8::10]"] * (kind != "https"):
        assert applications.run("curl", "-sS", f"http://{host}/bytes/50000", text=False).stdout == payload(50_000)
        assert f"Redirected connection for {host}:80" in drovel.log()
    assert f"Accessing '{web.address}': through VPN (redirected)" in drovel.log()

    with applications.entered(), socket.socket(type=socket.SOCK_DGRAM) as quic:
        quic.sendto(b"hello", (web.address, 443))
    drovel.wait_for_log("Dropping UDP packet to 203.000.113.010:443")

    with socket.create_connection((CLIENT_IPV4, 16007), timeout=60) as not_redirected:
        assert not_redirected.recv(1) == b""
    assert "Failed to get destination address for client on service 'forward'" in drovel.log()
    drovel.stop()
    assert "Unloaded WinDivert\nClosed redirector\n" in drovel.log()


def test_a_flood_of_quic_writes_a_few_lines_a_second(world, wine, drovel, web):
    wine.install("WinDivert.dll")
    applications = Diverter(world).applications
    drovel.start(forward("direct://", CLIENT_IPV4, "redir = 203.0.113.0/24 80"), options=["-v", "-e"])
    before = drovel.log().count("\n")
    sent, end = 0, time.monotonic() + 10
    with applications.entered(), socket.socket(type=socket.SOCK_DGRAM) as quic:
        while time.monotonic() < end:
            quic.sendto(b"hello", (web.address, 443))
            sent += 1
    drovel.wait_for_log("left out before this one")
    lines = drovel.log().count("\n") - before
    print(f"{sent} sent, {lines} lines")
    assert lines < 100
    drovel.stop()


def test_a_redirector_that_cannot_start_fails_the_run(wine, drovel):
    def errors(*lines, **environment):
        result = drovel.run("-c", drovel.configure(forward("direct://", "127.0.0.1", *lines)), env=environment)
        assert result.returncode == 1 and "ERROR: redirector failure\n" in result.stderr
        return result.stderr

    assert "Failed to load WinDivert.dll\n" in errors()
    wine.install("wintun.dll", rename="WinDivert.dll")
    assert "Failed to load symbol WinDivertOpen\n" in errors()
    wine.install("WinDivert.dll")
    assert "can't redirect across IP protocols" in errors("redir = 2001:db8::/32 80")
    for count in (40, 41):
        text = errors(*(f"skip = 192.0.2.{number}" for number in range(count)), WINDIVERT_OPEN_ERROR="87")
        assert "Failed to init redirection rules: 87" in text
        assert ("Try to reduce the number of hosts" in text) == (count == 41)


def test_a_crash_leaves_a_dump_beside_the_log(world, wine, drovel):
    wine.install("WinDivert.dll", "com.zembric.faultsnap.exe")
    world.client.run("x86_64-w64-mingw32-strip", drovel.program)  # Wine would spend long on its debugging information
    configuration = drovel.configure(forward("direct://", "127.0.0.1"))
    result = drovel.run("-c", configuration, "-l", drovel.log_file, env={"WINDIVERT_OPEN_ERROR": "crash"})
    assert result.returncode == 1
    assert read_crash(world.logs / "com.zembric.drovel.dmp").code == 0xC0000005
