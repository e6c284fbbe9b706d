"""What local clients may send, and what they get back."""

import time

import pytest

from rig.drovel import connect, exchange, fetch, https_service, read_until_closed, service, socks_address
from rig.servers import echo_server, read_exactly, read_head
from rig.world import CLIENT_IPV4

GREETING = b"\5\1\0"


def test_handshakes_may_come_in_any_pieces(world, drovel):
    world.add_name("echo.example", "203.0.113.11")
    echo_server(world, "203.0.113.11", 7)
    echo_server(world, "2001:db8::11", 7)
    drovel.start(service())
    for handshake, reply_size in [
        (b"\4\1\0\7\xcb\0\x71\x0buser\0", 8),
        (b"\4\1\0\7\0\0\0\1u\0echo.example\0", 8),
        *((b"\5\2\2\0\5\1\0" + socks_address(host, 7), 12) for host in ("203.0.113.11", "2001:db8::11",
                                                                        "echo.example")),
        (b"CONNECT [2001:db8::11]:7 HTTP/1.1\r\n\r\n", len("HTTP/1.1 200 Connection EsTaBlisHed\r\n\r\n")),
    ]:
        for pieces in ([handshake + b"payload"], [bytes([byte]) for byte in handshake + b"payload"]):
            with connect() as client:
                for piece in pieces:
                    client.sendall(piece)
                    time.sleep(0.002)
                assert read_exactly(client, reply_size + 7)[reply_size:] == b"payload", handshake


def test_bad_requests_end_only_their_own_session(drovel, web):
    drovel.start(service(), service(name="socks", kind="socks", port=16006))
    assert exchange(b"GET / HTTP/1.1\r\n\r\n", 16006) == b""
    assert "Not a SOCK4(a)/SOCKS5 request" in drovel.log()
    for request, reply, line in [
        (b"\5\1\2", b"\5\xff", "Client can connect in NO AUTH mode only!"),
        (GREETING + b"\5\2\0\1" + bytes(6), b"\5\0\5\7\0\1" + bytes(6), "Unsupported connect method '2'"),
        (b"\4\3" + bytes(7), b"\0\x5b" + bytes(6), "Unsupported connect method '3'"),
        (GREETING + b"\5\1\0\x09", b"\5\0", "Invalid SOCKS5 addressing type"),
        (GREETING + b"\5\1\0\3\0", b"\5\0", "SOCKS invalid domain length"),
        (b"\4\1\0\7\0\0\0\1\0" + b"a" * 260, b"", "Too large domain name in SOCKS4a request"),
        (GREETING + b"\5\1\0" + socks_address("a\r\nUnreachable: b", 80), b"\5\0",
         "Refusing invalid destination 'a\\x0d\\x0aUnreachable: b'"),
        (GREETING + b"\5\1\0" + socks_address(web.address, 81), b"\5\0\5\4\0" + socks_address("127.0.0.1", 16005),
         "Failed to connect to 203.0.113.10:81"),
        (GREETING + b"\5\1\0" + socks_address("nowhere.example", 80), b"\5\0",
         "The requested hostname could not be found"),
        (b"\r\n\r\n", b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
         "Missing HTTP method"),
        (b"GET  / HTTP/1.1\r\n\r\n", b"", "Malformed request; can't pars method, host, or URI"),
        (b"GET /".ljust(65536, b"a"), b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
         "too large"),
    ]:
        assert exchange(request) == reply, line
        drovel.wait_for_log(line)
    assert "\nUnreachable: " not in drovel.log()
    assert fetch(web.name)


def test_a_request_reaches_the_origin_without_what_was_meant_for_the_proxy(drovel, web):
    drovel.start(service(), options=["-vvvv"])
    exchange(b"POST http://user:hush1@www.example:80/a?b HTTP/1.1\r\nhost: other.example\r\nCookie: hush2\r\n"
             b"Proxy-Authorization: Basic hush3\r\nconnection: POST, x-hop , content-length\r\n"
             b"X-Hop: 1\r\nX-Hopeful: 2\r\n"
             b"Content-Length: 4\r\nCookie: " + b"c" * 5000 + b"\r\nContent-Length: 0\r\n\r\nbody")
    assert web.requests[0].head == ["POST /a?b HTTP/1.1", "Host: www.example:80", "Cookie: hush2", "X-Hopeful: 2",
                                    "Content-Length: 4", "Cookie: " + "c" * 5000, "Connection: close"]
    assert web.requests[0].body == b"body"
    assert "Relaying header: Cookie: ***" in drovel.log() and "hush" not in drovel.log()


def test_an_https_service_wants_its_password_and_locks_guessers_out(drovel, web, authority, curl):
    identity = authority.server("localhost")
    drovel.start(https_service(identity, "https_username = ann", "https_password = a#b=hush"), options=["-vvvv"])

    def status(*arguments):
        return curl("--proxy", "https://localhost:16006", "--proxy-cacert", authority.certificate, *arguments,
                    "--output", "/dev/null", "--write-out", "%{http_code}", web.url())

    assert status("--proxy-user", "ann:a#b=hush") == b"200"
    assert status("--proxy-header", "Proxy-Authorization: Token YW5uOmEjYj1odXNo") == b"407"
    assert [status("--proxy-user", "ann:guess") for _ in range(5)] == [b"407"] * 5
    assert status("--proxy-user", "ann:a#b=hush") == b"403"
    assert len(web.requests) == 1
    assert "hush" not in drovel.log() and identity.key.read_text().splitlines()[1] not in drovel.log()


@pytest.mark.parametrize("external", [False, True])
def test_other_hosts_are_served_only_on_request(world, drovel, external):
    drovel.start(service(host="any"), options=["-v"] + ["-e"] * external)
    for host, served in [(world.client, True), (world.internet, external)]:
        with host.entered(), connect(address=CLIENT_IPV4) as client:
            client.sendall(b"\5\1\2")
            assert read_until_closed(client) == (b"\5\xff" if served else b"")
    assert ("External connection from 192.168.77.1 blocked" in drovel.log()) != external


def test_the_accept_rate_is_limited(drovel):
    drovel.start(service(lines=["max_incoming_connections_per_interval = 1"]))
    start = time.monotonic()
    for _ in range(3):
        assert exchange(b"\5\1\2") == b"\5\xff"
    assert time.monotonic() - start > 0.9


def test_a_silent_client_is_dropped_but_an_idle_tunnel_is_not(world, drovel):
    echo_server(world, "203.0.113.11", 7)
    drovel.start(service())
    with connect() as tunnel:
        tunnel.sendall(b"CONNECT 203.0.113.11:7 HTTP/1.1\r\n\r\n")
        read_head(tunnel)
        assert exchange(b"\5") == b""
        tunnel.sendall(b"still here")
        assert read_exactly(tunnel, 10) == b"still here"
    assert "Client timeout" in drovel.log()
