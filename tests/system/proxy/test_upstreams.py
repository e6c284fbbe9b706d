"""Upstreams that lie, refuse, stall or die."""

import itertools
import re
import socket
import threading
import time

from rig import peers, wait_for
from rig.certificates import Authority
from rig.drovel import block, exchange, fetch, read_until_closed, service, socks5
from rig.servers import TcpServer, echo_server, read_exactly, read_head, read_to_end

PROXY = "203.0.113.21"
OK = b"HTTP/1.1 200 OK\r\n\r\n"


def test_no_request_reaches_an_https_upstream_that_is_not_trusted(world, drovel, web, authority):
    server = peers.sirrow_server(world, authority)
    base = server.uri.partition("?")[0] + "?sni_hostname="
    stranger = Authority(world.folder, "Stranger")
    refused = [(f"other.example&embedded_cert={peers.embedded(authority)}",
                "no matching hostname found in TLS certificate"),
               (f"sirrow.example&embedded_cert={peers.embedded(stranger)}", "Certificate verificaton error: 0"),
               ("sirrow.example", "Server provided an invalid certificate: 20")]
    accepted = ["sirrow.example&cert_blob=ca", f"sirrow.example&cert_file={drovel.path(authority.certificate)}",
                "sirrow.example&system_certs=yes", "other.example&cp_strict_tls=NO"]
    if drovel.is_windows:
        authority.trust_in(world.wine)
    options = [option for option, _ in refused] + accepted
    drovel.start(block("blob", "ca", *authority.certificate.read_text().splitlines()),
                 *(service(base + option, port=17000 + index) for index, option in enumerate(options)),
                 env={"SSL_CERT_FILE": str(authority.certificate)})

    for index, (_, line) in enumerate(refused):
        with socks5(web.name, 80, b"GET / HTTP/1.0\r\n\r\n", 17000 + index):
            drovel.wait_for_log(line)
    for index in range(len(refused), len(options)):
        assert fetch(web.name, proxy_port=17000 + index), options[index]
    assert server.log().count(f"CONNECT {web.name}:80") == len(accepted)


def test_the_handshake_is_split_and_resumed_and_the_request_padded(world, drovel, authority):
    seen = []

    def serve(connection):
        seen.append((connection.session_reused, read_head(connection)))
        connection.sendall(OK)

    TcpServer(world, PROXY, 443, serve, authority.server("*.vpn.example"))
    world.client.run("nft", "-f", "-", input="table ip t { chain c { type filter hook output priority 0; "
                                             "tcp dport 443 ip length 92 counter; }; }")
    drovel.start(service(f"https://a@b.example:c/d@{PROXY}:443/?sni_hostname=a.vpn.example&cp_tls_padding=yes"
                         f"&cp_tls_split_size=40&embedded_cert={peers.embedded(authority)}"))
    for _ in range(2):
        fetch("2001:db8::1", 443)

    assert [reused for reused, _ in seen] == [False, True]
    request, host, *padding, authorization = seen[0][1]
    assert (request, host) == ("CONNECT [2001:db8::1]:443 HTTP/1.1", "Host:[2001:db8::1]:443")
    assert 10 <= len(padding) <= 13 and padding[9].startswith("anti-tls-detection-padding-9: 01234567890123456789_1")
    assert authorization == "Proxy-Authorization: Basic YUBiLmV4YW1wbGU6Yy9k"
    assert int(re.search(r"packets (\d+)", world.client.run("nft", "list", "ruleset").stdout)[1]) >= 2


def scripted_proxy(world, reply_to, port=3128):
    """Sends each reply a byte at a time. Returns the list of the heads it gets."""
    heads = []

    def serve(connection):
        heads.append(read_head(connection))
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        for byte in reply_to(heads[-1]):
            connection.sendall(bytes([byte]))
            time.sleep(0.0005)
        connection.shutdown(socket.SHUT_WR)
        read_to_end(connection)

    TcpServer(world, PROXY, port, serve)
    return heads


def challenge(nonce):
    return b'HTTP/1.1 407 Who\r\nproxy-authenticate: Digest realm="r", nonce="%d", qop="auth"\r\n\r\n' % nonce


def test_replies_of_an_http_upstream(world, drovel):
    replies = {"ok": b"HTTP/1.1 200 OK\r\nVia: x\r\n\r\ndata", "portal": b"HTTP/1.1 511 Login\r\n\r\ndata",
               "forbidden": b"HTTP/1.1 403 Forbidden\r\nA: b\r\n\r\nno", "garbled": b"SSH-2.0-server\r\n"}
    scripted_proxy(world, lambda head: replies[head[0].split()[1].partition(":")[0]])
    drovel.start(service(f"http://{PROXY}:3128", lines=["localdnsonly = yes"]))

    established = b"HTTP/1.1 200 Connection EsTaBlisHed\r\n\r\ndata"
    for host, expected in [("ok", established), ("portal", established), ("forbidden", replies["forbidden"]),
                           ("garbled", b"")]:
        assert exchange(f"CONNECT {host}:443 HTTP/1.1\r\n\r\n".encode()) == expected
    with socks5("forbidden", 443) as client:
        assert read_until_closed(client) == b""
    assert "Server returned error 403 (request to forbidden:443)" in drovel.log()
    assert "Upstream proxy server did not reply with proper HTTP status response" in drovel.log()


def test_a_challenge_is_answered_through_the_same_remotes_and_only_so_often(world, drovel):
    nonces = itertools.count()
    asked = scripted_proxy(world, lambda head: OK + b"in" if "Digest" in head[-1] else challenge(1))
    endless = scripted_proxy(world, lambda head: challenge(next(nonces)), 3129)
    drovel.start(block("remotes_table", "other", f"http://u:p@{PROXY}:3128"),
                 block("acl_table", "acl", "r:a.example%other"),
                 service(f"http://u:p@{PROXY}:3129", lines=["acl = acl", "localdnsonly = yes"]))

    assert exchange(b"GET http://a.example/x HTTP/1.1\r\n\r\n") == OK + b"in"
    assert 'uri="http://a.example/x"' in asked[1][-1] and "nc=00000001" in asked[1][-1] and not endless
    assert exchange(b"GET http://b.example/x HTTP/1.1\r\n\r\n") == b"HTTP/1.1 407 Who\r\n\r\n"
    assert len(endless) == 4 and "Proxy authentication error" in drovel.log()


def test_requests_succeed_while_one_of_two_upstreams_is_dead(world, drovel):
    echo_server(world, "203.0.113.11", 7)
    living = peers.http_proxy(world, PROXY, 3128, None)
    drovel.start(service(living, f"http://{PROXY}:3129"))

    tunnels = []

    def open_another():
        tunnels.append(socks5("203.0.113.11", 7, b"ping"))
        assert read_exactly(tunnels[-1], 4) == b"ping"
        return drovel.log()

    for _ in range(6):
        open_another()
    assert f"\nUnreachable: {PROXY}:3129, skipped for up to 300 s, next probe in 1 s\n" in drovel.log()
    assert f"Connected to remote endpoint {PROXY}:3128 service 'proxy' (remote {PROXY}:3128, http)" in drovel.log()

    peers.http_proxy(world, PROXY, 3129, None)
    wait_for(lambda: f"\nReachable again: {PROXY}:3129\n" in open_another(), "the probes to succeed", interval=0.5)
    assert "cap learned" not in drovel.log()


def test_an_upstream_that_is_full_is_waited_for_and_a_closed_port_is_not(world, drovel, authority):
    context = authority.server("vpn.example").server_context()
    seats = threading.Semaphore(2)

    def serve(connection):
        if seats.acquire(blocking=False):
            with context.wrap_socket(connection, server_side=True) as secured:
                read_head(secured)
                secured.sendall(OK + b"in")
                read_to_end(secured)
                seats.release()

    TcpServer(world, PROXY, 443, serve)
    drovel.start(block("acl_table", "acl", f"b:{PROXY}"),
                 service(f"https://{PROXY}:443/?cp_strict_tls=no", lines=["acl = acl"]))
    seated = []
    for _ in range(2):
        seated.append(socks5("192.0.2.1", 22))
        assert read_exactly(seated[-1], 2) == b"in"

    assert fetch(PROXY, 81) == b""
    assert "Connection attempt was affected by ACL: '203.0.113.21' (acl)" in drovel.log()
    assert "cap learned" not in drovel.log()

    with socks5("192.0.2.1", 22) as third:
        drovel.wait_for_log("Connection cap learned: the remotes refuse more than 2 open")
        seated.pop().close()
        assert read_exactly(third, 2) == b"in"
    assert "Unreachable" not in drovel.log()


def test_connections_leave_from_the_configured_address(world, drovel, web):
    world.client.ip("address add 192.168.77.3/24 dev eth0")
    drovel.start(service(lines=["outbound_bind4 = 192.168.77.3"]))
    assert fetch(web.name) == b"192.168.77.3"
    # Wine binds a datagram socket to the address's interface, not to the address.
    assert drovel.is_windows or "www.example from 192.168.77.3" in world.names_asked()
