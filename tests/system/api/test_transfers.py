"""The ways an HTTP request takes: TLS, proxies, name servers, pins, retries and broken connections."""

import time

import pytest

from rig.api_server import ApiServer
from rig.certificates import Authority
from rig.scripted_http import Hang, Reply, Reset

HOST, ADDRESS = "www.example", "203.0.113.10"
HTTP_PROXY, SOCKS_PROXY = 1, 2
PARTIAL_FILE, RECEIVE_ERROR = 18, 56  # Wine may report a reset as an orderly close


@pytest.fixture
def site(world):
    """Its pages answer with the caller's address."""
    world.add_name(HOST, ADDRESS)
    site = ApiServer()
    site.listen(world, world.internet, ADDRESS, 80)
    return site


def fetch(client, url, **options):
    client.fetch(url=url, **options)
    return client.next("fetched", hurry=True)


def test_only_a_trusted_certificate_of_the_right_name_and_date_passes(world, site, client):
    authority = Authority(world.folder)
    authority.trust_in(world.wine)
    identities = {443: authority.server(HOST), 444: authority.server("other.example"),
                  445: authority.server(HOST, expired=True), 446: Authority(world.folder, "Stranger").server(HOST)}
    for port, identity in identities.items():
        site.listen(world, world.internet, ADDRESS, port, identity)

    assert fetch(client, f"https://{HOST}/")["code"] == 60, "Windows' store counts only when the user says so"
    client.set_switch(key="UseSystemCertificates", on=True)
    for port, line in ((444, "no alternative certificate subject name matches"), (445, "certificate has expired"),
                       (446, "unable to get local issuer certificate")):
        earlier = client.log().count(line)
        assert fetch(client, f"https://{HOST}:{port}/")["code"] == 60
        assert client.log().count(line) > earlier
    assert site.requests == [] and client.log().count("system certs") == 1
    assert client.events_named("clock") == [{"event": "clock", "host": HOST}] * 2

    fetch(client, f"http://{HOST}/")
    answer = fetch(client, f"https://{HOST}/")
    [sample] = client.events_named("date")
    assert (answer["status"], sample["host"], sample["date"]) == (200, HOST, answer["headers"]["Date"])
    assert abs(sample["wall_ms"] / 1000 - time.time()) < 100


def test_the_users_proxy_is_used_until_it_fails(world, site, client):
    configuration = world.folder / "tinyproxy.conf"
    configuration.write_text("Port 3128\nListen 127.0.0.1\n")
    proxy = world.client.spawn("tinyproxy", "-d", "-c", configuration, port=3128)
    client.set_proxy(type=HTTP_PROXY, address="127.0.0.1:3128")
    assert "tinyproxy" in fetch(client, f"http://{HOST}/")["headers"]["Via"]
    assert "Via" not in fetch(client, f"http://{HOST}/", proxy="")["headers"]

    proxy.stop()
    assert "Via" not in fetch(client, f"http://{HOST}/")["headers"]

    socks = world.client.spawn("microsocks", "-i", "127.0.0.1", "-p", 1080, port=1080)
    client.set_proxy(type=SOCKS_PROXY, address="127.0.0.1:1080")
    assert fetch(client, f"http://{HOST}/")["status"] == 200
    socks.wait_for_output(f"{HOST}:80")


def test_a_name_that_the_resolver_denies_is_asked_of_public_servers(world, site, client):
    world.internet.add_address("1.1.1.1")
    world.internet.spawn("dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--no-resolv", "--bind-interfaces",
                         "--listen-address=1.1.1.1", "--except-interface=nonexistent", "--local=/#/",
                         f"--host-record=censored.example,{ADDRESS}").wait_for_output("started")
    assert fetch(client, "http://censored.example/")["status"] == 200
    assert "Retrying HTTP request without DNS parameters" in client.log()
    assert "LIBCURL: DNS servers = 1.1.1.1,9.9.9.9,149.112.112.112 (fallback)" in client.log()


def test_a_pin_replaces_dns_and_is_dropped_when_it_leads_nowhere(site, client):
    assert fetch(client, f"http://{HOST}/", pins=[[HOST, "192.168.77.1"]])["status"] == 200
    assert client.log().count("LIBCURL: DNS servers = unset") == 2
    assert fetch(client, "http://unknown.example/", pins=[["unknown.example", ADDRESS]])["status"] == 200


def test_a_large_body_arrives_whole_also_after_a_redirect(site, client):
    body = "".join(str(number) for number in range(60_000))
    site.script("address", Reply(307, headers={"Location": "/there", "X-First": "1"}))
    answer = fetch(client, f"http://{HOST}/here", method="POST", body=body, follow=True)
    assert (site.requests[-1].path, site.requests[-1].body.decode()) == ("/there", body)
    assert "X-First" not in answer["headers"]

    fetch(client, f"http://{HOST}/", method="DELETE", body=body)
    assert (site.requests[-1].method, site.requests[-1].body) == ("DELETE", b"")


def test_a_body_that_is_cut_short_is_a_failure(site, client):
    for head in (b"Transfer-Encoding: chunked\r\n\r\n3\r\n", b"Content-Length: 9\r\n\r\n"):
        site.override("address", Reset(b"HTTP/1.1 200 OK\r\n" + head + b"cut\r\n"))
        assert fetch(client, f"http://{HOST}/")["code"] in (PARTIAL_FILE, RECEIVE_ERROR)
    assert len(site.requests) == 4


def test_a_cancelled_request_reports_nothing_and_leaves_its_group(site, client):
    site.script("address", Hang())
    client.fetch(url=f"http://{HOST}/")
    site.wait_for("address")
    client.fetch(url=f"http://{HOST}:81/")
    client.wait_for_log("port 81 after")  # its retry is pending now
    client.cancel_fetches()
    client.skip(seconds=60)
    assert fetch(client, f"http://{HOST}/")["status"] == 200
    assert len(client.events_named("fetched")) == 1
