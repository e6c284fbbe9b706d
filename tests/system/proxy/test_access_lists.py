"""Where the access tables send a destination, as the peers themselves saw it."""

import contextlib
import ssl

from rig import peers
from rig.drovel import block, fetch, read_until_closed, service, socks5
from rig.servers import UdpServer, WebServer
from rig.world import CLIENT_IPV4


def test_each_kind_of_entry_takes_its_own_way(world, drovel):
    names = ["ads.example", "cdn.bank.example", "tv.example", "nearby.example", "www.example", "vpn.bank.example"]
    sites = [WebServer(world, name, f"198.51.100.{number}") for number, name in enumerate(names, 1)]
    vpn, other = peers.shadowsocks_server(world), peers.http_proxy(world)
    drovel.start(block("remotes_table", "other", other.uri),
                 block("acl_table", "forced white list", "w:vpn.bank.example"),
                 block("acl_table", "acl", r"d:^ads\.", "b:bank.example", "r:tv.example%other", "b:198.51.100.4/32",
                       "dudp:www.example"),
                 service(vpn, lines=["acl = forced white list", "acl = acl"]))

    def way_to(site):
        fetch(site.name)
        if not site.requests or site.requests[0].client == CLIENT_IPV4:
            return "direct" if site.requests else "dropped"
        return {(True, False): "vpn", (False, True): "other"}[site.name in vpn.log(), site.name in other.log()]

    assert [way_to(site) for site in sites] == ["dropped", "direct", "other", "direct", "vpn", "vpn"]
    for line in [r"Dropping traffic to 'ads.example:80' (matched rule '^ads\.' (acl))",
                 "Accessing 'cdn.bank.example:80': directly (matched rule 'b:bank.example' (acl))",
                 "Accessing 'nearby.example:80': directly (matched rule '198.51.100.4/32' (acl))",
                 "Accessing 'www.example:80': through VPN (matched rule 'default')"]:
        assert line in drovel.log()


def client_hello(name):
    """Larger than what a negotiating session reads."""
    context = ssl.create_default_context()
    context.set_alpn_protocols([f"{number:0200}" for number in range(10)])
    outgoing = ssl.MemoryBIO()
    with contextlib.suppress(ssl.SSLWantReadError):
        context.wrap_bio(ssl.MemoryBIO(), outgoing, server_hostname=name).do_handshake()
    return outgoing.read()


def test_a_client_that_gives_an_address_is_judged_by_the_name_it_sends(drovel, web):
    drovel.start(block("acl_table", "acl", "d:ads.example"), service(lines=["acl = acl"]))
    for port, first_bytes in [(443, client_hello("a.ads.example")),
                              (80, b"GET / HTTP/1.1\r\nhost:a.ads.example:80\r\n\r\n")]:
        with socks5(web.address, port, first_bytes) as client:
            assert read_until_closed(client) == b""
        assert f"Dropping traffic to 'a.ads.example:{port}'" in drovel.log()
    with socks5(web.address, 80):
        drovel.wait_for_log(f"Accessing '{web.address}:80': directly")


def test_a_bypassed_name_goes_through_the_vpn_when_its_name_server_is_silent(world, drovel, web):
    UdpServer(world, "203.0.113.53", 53, lambda query: None)
    drovel.start(block("acl_table", "acl", "b:example"),
                 service(peers.shadowsocks_server(world), lines=["acl = acl", "dns_host = dns:yes:203.0.113.53:53"]))
    assert fetch(web.name) == web.address.encode()
    assert "Lookup of host 'www.example' failed: Timeout while contacting DNS servers" in drovel.log()
    assert "Name server(s) did not answer for 'www.example'; accessing it through VPN instead" in drovel.log()
