"""Every kind of client over every kind of upstream, with real programs at both ends."""

import socket
import struct

import pytest

from rig import peers
from rig.drovel import Association, service, socks5, socks_address
from rig.servers import TcpServer, UdpServer, payload, read_exactly
from rig.world import CLIENT_IPV4

PROXY = "127.0.0.1:16005"
CLIENTS = [["--socks4", PROXY], ["--socks4a", PROXY], ["--socks5", PROXY], ["--socks5-hostname", PROXY],
           ["--proxy", PROXY], ["--proxy", PROXY, "--proxytunnel"]]


@pytest.mark.parametrize("kind", ["direct", *peers.CIPHERS, "http", "https", "socks5", "digest"])
def test_downloads_and_uploads_arrive_whole(world, drovel, web, upstream, curl, kind):
    TcpServer(world, web.address, 25, lambda connection: connection.sendall(b"220 ready"))
    drovel.start(service(upstream(kind)), options=["-vvvv"])
    (upload := world.folder / "upload").write_bytes(payload(200_000))

    for client in CLIENTS:
        assert curl(*client, web.url("/bytes/300000")) == payload(300_000), client
        assert curl(*client, "--data-binary", f"@{upload}", web.url()) == payload(200_000), client
    assert {request.client == CLIENT_IPV4 for request in web.requests} == {kind == "direct"}

    with socks5(web.name, 25) as server_speaks_first:
        assert read_exactly(server_speaks_first, 9) == b"220 ready"
    drovel.wait_until_idle()
    assert peers.PASSWORD not in drovel.log()
    assert "ERROR" not in drovel.log()


@pytest.mark.parametrize("kind", ["direct", *peers.CIPHERS, "socks5"])
def test_datagrams_go_there_and_back(world, drovel, upstream, kind):
    world.add_name("echo.example", "203.0.113.11")
    echo = UdpServer(world, "203.0.113.11", 7)
    drovel.start(service(upstream(kind)))
    association = Association()

    association.socket.sendto(b"\0\1\0" + socks_address("203.0.113.11", 7) + b"reserved bits", association.relay)
    if kind == "direct":
        association.send("203.0.113.11", 9, b"to a closed port")
    for host, data in [("203.0.113.11", b"first"), ("echo.example", payload(1200))]:
        association.send(host, 7, data)
        assert association.receive() == b"\0\0\0" + socks_address("203.0.113.11", 7) + data
    assert {client == CLIENT_IPV4 for client in echo.clients} == {kind == "direct"}
    assert "udp packet parse error: rsv field no 0" in drovel.log()

    association.control.close()
    drovel.wait_until_idle()


def test_an_association_outlives_a_datagram_it_cannot_carry_but_not_a_stranger(world, drovel):
    UdpServer(world, "203.0.113.11", 7)
    drovel.start("acl_table acl {\nbudp:203.0.113.11\nd:203.0.113.12\n}\n",
                 service("http://203.0.113.21:3128", lines=["acl = acl"]))
    association = Association()

    for host in ["203.0.113.13", "203.0.113.13", "203.0.113.13", "203.0.113.12", "203.0.113.11"]:
        association.send(host, 7, b"ping")
    assert association.receive().endswith(struct.pack(">H", 7) + b"ping")
    drovel.wait_for_log("Cannot send UDP traffic to 203.0.113.13:7 (203.0.113.13) via HTTP(S) (affected by ACL: ")
    assert drovel.log().count("Cannot send UDP traffic") == 1  # for the association, not for each datagram
    assert "Dropping traffic to '203.0.113.12' (matched rule '203.0.113.12' (acl))" in drovel.log()

    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as stranger:
        stranger.sendto(b"\0\0\0", association.relay)
    assert association.control.recv(1) == b""
    assert "Unexpected client source address for subsequent UDP packets" in drovel.log()
