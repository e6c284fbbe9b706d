"""The DNS service and the resolver, with dnsmasq behind them."""

import re
import socket
import struct

import pytest

from rig import peers
from rig.dns import query
from rig.drovel import block, connect, exchange, fetch, service
from rig.servers import TcpServer, read_exactly, read_head
from rig.world import CLIENT_IPV4, ROUTER_IPV4

DNS_PORT = 16053
DOH_ADDRESS = "203.0.113.53"
DOH_HOST = f"dns_host = doh:https://doh.example/dns-query:no:{DOH_ADDRESS}:443"
PLAIN_HOST = f"dns_host = dns:yes:{ROUTER_IPV4}:53"
PTR = 12


def over_udp(message, server=("127.0.0.1", DNS_PORT)):
    with socket.socket(type=socket.SOCK_DGRAM) as client:
        client.settimeout(60)
        client.sendto(message, server)
        return client.recv(65536)


def over_tcp(message):
    with connect(DNS_PORT) as client:
        client.sendall(struct.pack(">H", len(message)) + message)
        length = client.recv(2, socket.MSG_WAITALL)
        return length and read_exactly(client, int.from_bytes(length, "big"))


def address_in(reply):
    assert reply[:2] == b"\x12\x34" and reply[6:8] == b"\0\1"
    return socket.inet_ntoa(reply[-4:])


def denial_of(message):
    return message[:2] + b"\x80\3" + message[4:]


def dns_service(remote, *lines, host="127.0.0.1"):
    return service(remote, name="dns", kind="dns", host=host, port=DNS_PORT, lines=lines)


@pytest.mark.parametrize("kind", ["direct", peers.CIPHERS[0], "https", "socks5"])
def test_queries_are_answered_over_udp_and_tcp(world, drovel, web, upstream, kind):
    drovel.start(dns_service(upstream(kind), PLAIN_HOST))
    for ask in (over_udp, over_tcp):
        assert address_in(ask(query(web.name))) == web.address
    askers = set(re.findall(r"query\[A\] www.example from (\S+)", world.names_asked()))
    assert (CLIENT_IPV4 in askers) == (kind == "direct") and len(askers) == 1
    assert (f"Relayed DNS query for www.example directly to {ROUTER_IPV4}:53" in drovel.log()) == (kind == "direct")
    drovel.wait_until_idle()


def test_unwanted_queries_never_leave_the_computer(world, drovel, web):
    drovel.start(block("acl_table", "acl", "d:ads.example"),
                 dns_service("direct://", "dns_host = system:yes", "acl = acl",
                             "drop_local_name_service_discovery = yes", host="any"))
    blocked, local = query("a.ads.example"), query("1.0.16.172.in-addr.arpa", kind=PTR)
    assert over_udp(blocked) == over_tcp(blocked) == over_tcp(blocked + bytes(3000)) == denial_of(blocked)
    assert over_udp(local) == denial_of(local)
    assert over_tcp(denial_of(blocked)) == b""
    with world.internet.entered(), socket.socket(type=socket.SOCK_DGRAM) as stranger:
        stranger.sendto(query("stranger.example"), (CLIENT_IPV4, DNS_PORT))
    drovel.wait_for_log(f"External connection from {ROUTER_IPV4} blocked")

    over_udp(query("8.8.8.8.in-addr.arpa", kind=PTR))
    assert re.findall(r"query\[\w+\] (\S+)", world.names_asked()) == ["8.8.8.8.in-addr.arpa"]


def test_a_service_does_not_ask_itself(drovel):
    drovel.start(dns_service("direct://", f"dns_host = dns:yes:127.0.0.1:{DNS_PORT}"))
    assert over_tcp(query("www.example")) == b""
    assert "MISCONFIGURATION: cannot relay direct DNS lookup to ourselves (127.0.0.1:16053)" in drovel.log()


class NameServer(TcpServer):
    """Over TCP, or over HTTPS with an identity; it asks the router's resolver. While `silent` it takes a query and
    holds the connection without an answer."""

    def __init__(self, world, port, identity=None):
        self.silent = False
        super().__init__(world, DOH_ADDRESS, port, self._take_query, identity)

    def _take_query(self, connection):
        message = self.read_query(connection)
        if self.silent:
            connection.recv(1)
        else:
            self.send_answer(connection, over_udp(message, (ROUTER_IPV4, 53)))

    def read_query(self, connection):
        return read_exactly(connection, int.from_bytes(read_exactly(connection, 2), "big"))

    def send_answer(self, connection, reply):
        connection.sendall(struct.pack(">H", len(reply)) + reply)


class DohServer(NameServer):
    def __init__(self, world, identity):
        self.heads = []
        self.status = b"200 OK"
        super().__init__(world, 443, identity)
        self.names = []
        self.tls.sni_callback = lambda connection, name, context: self.names.append(name)

    def read_query(self, connection):
        self.heads.append(head := read_head(connection))
        return read_exactly(connection, int(head[-1].split(":")[1]))

    def send_answer(self, connection, reply):
        connection.sendall(b"HTTP/1.1 %s\r\ncontent-length: %d\r\n\r\n" % (self.status, len(reply)) + reply)


def build_in(drovel, authority):
    """DNS over HTTPS trusts only the built-in roots, so a copy of the program gets the authority among them."""
    program = drovel.program.read_bytes()
    pem = authority.certificate.read_bytes()
    first, *_ = (found for found in re.finditer(rb"-----BEGIN CERTIFICATE-----\nMII[^-]+-----END CERTIFICATE-----\n",
                                                program)
                 if len(found[0]) >= len(pem))
    drovel.program = drovel.folder / drovel.program.name
    drovel.program.write_bytes(program.replace(first[0], pem.ljust(len(first[0]), b"\n")))
    drovel.program.chmod(0o755)


@pytest.mark.parametrize("kind", ["direct", peers.CIPHERS[0], "https"])
def test_dns_over_https_with_a_trusted_server(world, drovel, web, upstream, authority, kind):
    server = DohServer(world, authority.server("doh.example"))
    build_in(drovel, authority)
    drovel.start(dns_service(upstream(kind), DOH_HOST), service(lines=[DOH_HOST]))

    for ask in (over_udp, over_tcp):
        assert address_in(ask(query(web.name))) == web.address
    assert server.heads[0] == ["POST /dns-query HTTP/1.1", "Host: doh.example", "Content-Type: application/dns-message",
                               "Accept: application/dns-message", "Content-Length: 29"]
    assert (CLIENT_IPV4 in server.clients) == (kind == "direct")

    assert fetch(web.name) and fetch(web.name)
    assert server.names == ["doh.example"] * 4  # the resolver asked for both families, and only once

    server.status = b"404 Not Found"
    assert over_tcp(query(web.name)) == b""
    assert "DOH lookup failed: status HTTP/1.1 404 Not Found" in drovel.log()


@pytest.mark.parametrize("kind", ["plain", "https"])
def test_a_query_that_is_never_answered_gives_its_slot_back(world, drovel, web, authority, kind):
    """A name server that takes as many queries as drovel relays at once and answers none."""
    if kind == "https":
        server = DohServer(world, authority.server("doh.example"))
        build_in(drovel, authority)
    else:
        server = NameServer(world, 53)
    server.silent = True
    drovel.start(dns_service("direct://", DOH_HOST if kind == "https" else f"dns_host = dns:yes:{DOH_ADDRESS}:53"))
    clients = [connect(DNS_PORT) for _ in range(256)]
    for client in clients:
        client.sendall(struct.pack(">H", len(query(web.name))) + query(web.name))
    # One line would do for each, but past the first few hundred a connection's own failures are thinned.
    drovel.wait_for_log(f"DNS query for www.example to {DOH_ADDRESS}:{server.port} not answered within 20 s; "
                        "ending its connection")
    assert all(client.recv(1, socket.MSG_WAITALL) == b"" for client in clients)
    server.silent = False
    assert address_in(over_tcp(query(web.name))) == web.address
    for client in clients:
        client.close()


@pytest.mark.parametrize("fault", ["authority", "name"])
def test_no_query_reaches_an_untrusted_dns_over_https_server(world, drovel, web, authority, fault):
    server = DohServer(world, authority.server("other.example" if fault == "name" else "doh.example"))
    if fault == "name":
        build_in(drovel, authority)
    drovel.start(dns_service("direct://", DOH_HOST), service(lines=[DOH_HOST]))
    assert over_tcp(query(web.name)) == b""
    assert exchange(b"CONNECT www.example:80 HTTP/1.1\r\n\r\n") == b""
    assert server.names and not server.heads


def test_local_lookups_stay_local(world, drovel, web):
    drovel.start(service(peers.shadowsocks_server(world), lines=["localdnsonly = yes"]),
                 service(name="direct", port=16006, lines=["dns_cache_ttl = 0"]))
    TcpServer(world, "127.0.0.1", 80, lambda connection: read_head(connection) and connection.sendall(b"\r\n\r\nhere"),
              host=world.client)
    assert fetch(web.name) and fetch("localhost", proxy_port=16006) == b"here"
    assert f"from {CLIENT_IPV4}" not in world.names_asked()

    assert fetch(web.name, proxy_port=16006)
    asked = world.names_asked().count(f"query[A] www.example from {CLIENT_IPV4}")
    assert asked == 2  # for the access tables and for the connection, since nothing is cached
