"""The relay loses nothing when a side ends, and holds little when a side stalls."""

import queue
import socket

import pytest

from rig import peers
from rig.drovel import https_service, read_until_closed, service, socks5
from rig.servers import TcpServer, payload, read_exactly, read_head, read_to_end
from rig.shadowsocks import patient_shadowsocks_server

ORIGIN = "203.0.113.11"
SIZE = 1_000_000


@pytest.mark.parametrize("kind", ["direct", "shadowsocks", "socks5", "http", "https"])
def test_a_half_close_loses_no_byte(world, drovel, upstream, authority, kind):
    # tinyproxy and ss-server end both directions together, so other upstreams stand in for them here.
    if kind in ("http", "https"):
        second = https_service(authority.server("localhost")) if kind == "https" else service(name="second", port=16006)
        uri = f"{kind}://127.0.0.1:16006/?sni_hostname=localhost&embedded_cert={peers.embedded(authority)}"
        drovel.start(service(uri), second)
    else:
        drovel.start(service(patient_shadowsocks_server(world) if kind == "shadowsocks" else upstream(kind)))

    TcpServer(world, ORIGIN, 1, lambda connection: connection.sendall(read_to_end(connection) + payload(SIZE)))
    for request in (b"", b"short", payload(SIZE)):
        with socks5(ORIGIN, 1) as client:
            client.sendall(request)
            client.shutdown(socket.SHUT_WR)
            assert read_to_end(client) == request + payload(SIZE)

    heard = queue.Queue()

    def speak_then_listen(connection):
        connection.sendall(payload(SIZE))
        connection.shutdown(socket.SHUT_WR)
        heard.put(read_to_end(connection))

    TcpServer(world, ORIGIN, 2, speak_then_listen)
    with socks5(ORIGIN, 2) as client:
        assert read_to_end(client) == payload(SIZE)
        client.sendall(payload(SIZE))
    assert heard.get(timeout=60) == payload(SIZE)
    drovel.wait_until_idle()


def flood_until_stalled(connection):
    """How many bytes went out before nothing moved for a second."""
    sent = 0
    connection.settimeout(1)
    with pytest.raises(TimeoutError):
        while sent < 200_000_000:
            sent += connection.send(bytes(65536))
    connection.settimeout(60)
    return sent


@pytest.mark.parametrize("direction", ["download", "upload"])
def test_a_stalled_reader_stops_the_sender_and_gets_everything_later(world, drovel, direction):
    accepted = queue.Queue()
    TcpServer(world, ORIGIN, 1, lambda connection: accepted.put(connection.dup()))
    drovel.start(service())
    with socks5(ORIGIN, 1) as client, accepted.get(timeout=60) as server:
        sender, reader = (server, client) if direction == "download" else (client, server)
        sent = flood_until_stalled(sender)
        assert sent < 40_000_000  # what the sockets themselves hold
        sender.close()
        assert len(read_to_end(reader)) == sent


def test_a_tls_upstream_that_just_hangs_up_does_not_cut_the_download_short(world, drovel, authority):
    def answer(connection):
        read_head(connection)
        connection.sendall(b"HTTP/1.1 200 OK\r\n\r\n" + payload(16_000))

    # With sockets this small, most of the bytes wait in drovel when the upstream ends.
    for buffers in ("tcp_rmem", "tcp_wmem"):
        world.client.sysctl(f"ipv4/{buffers}", "4096 4096 4096")
    TcpServer(world, ORIGIN, 443, answer, authority.server("vpn.example"))
    drovel.start(service(f"https://{ORIGIN}:443/?cp_strict_tls=no"))
    with socks5("192.0.2.1", 22) as client:
        drovel.wait_for_log("Server stopped writing")
        assert read_to_end(client) == payload(16_000)
    assert drovel.is_windows or "Server write stop postponed" in drovel.log()


def test_a_flipped_bit_ends_a_shadowsocks_session_at_once(world, drovel, web):
    server = peers.shadowsocks_server(world)

    def tamper(connection):
        with socket.create_connection((server.address, server.port)) as onwards:
            onwards.sendall(connection.recv(65536))
            reply = bytearray(read_exactly(onwards, 40_000))
            reply[20_000] ^= 1
            connection.sendall(reply)
            read_to_end(connection)

    TcpServer(world, server.address, 8390, tamper)
    drovel.start(service(server.uri.replace(":8388", ":8390")))
    with socks5(web.name, 80, b"GET /bytes/100000 HTTP/1.0\r\n\r\n") as client:
        body = read_until_closed(client).partition(b"\r\n\r\n")[2]
        drovel.wait_until_idle()
    assert len(body) < 20_000 and body == payload(len(body))
    assert "ERROR: Shadowsocks data from the remote failed authentication" in drovel.log()
