"""Xray through the pipe of the real service, with Debian's v2ray on both sides."""

import json
import struct

from rig.helper_pipe import Command, Kind, text_of
from rig.helper_service import PROGRAM
from rig.servers import WebServer, payload
from rig.usage import forget_peak, peak_kib, resident_kib
from rig.vpn_servers import XrayServer

DOWNLOAD = 300_000


def test_xray_carries_traffic_and_honours_the_bypass_rules(world, computer, site, bank):
    server = XrayServer(world)
    office = WebServer(world, "office.example", "10.1.2.3")
    tunnel_test = WebServer(world, "tunnel.example", "10.255.0.1", 88)
    computer.connect(Kind.XRAY, [";lumrel bypass domain_suffix bank.example", ";lumrel bypass cidr 10.0.0.0/8",
                                 ";lumrel showroutingdecisions", json.dumps(server.configuration, indent=2)])

    assert computer.goes_directly(bank.url(), "socks") and computer.goes_directly(office.url(), "http")
    assert not computer.goes_directly(site.url(), "http") and not computer.goes_directly(tunnel_test.url(), "socks")
    assert computer.fetch(site.url(f"/bytes/{DOWNLOAD}"), "socks") == payload(DOWNLOAD)
    computer.wait_for_download(DOWNLOAD)
    count, tag, address, received, sent = struct.unpack_from("<I64s64sQQ", computer.ask(Command.GET_OUTBOUND_BYTES))
    assert (count, text_of(tag), text_of(address)) == (1, "proxy", "xray.example") and received >= DOWNLOAD > sent
    assert " accepted tcp:site.example:80" in computer.engine_log() and "taking detour" in computer.engine_log()
    assert computer.proxy.read().server == "http=127.0.0.1:16006;https=127.0.0.1:16006;socks=127.0.0.1:16005"
    computer.disconnect()


def test_a_routing_rule_that_sends_a_countrys_domains_direct_is_taken(world, computer, site, bank):
    server = XrayServer(world)
    domains = [f"domain:host-{number}.example.ru" for number in range(70_000)] + ["domain:bank.example"]
    configuration = {"outbounds": [*server.configuration["outbounds"], {"tag": "direct", "protocol": "freedom"}],
                     "routing": {"rules": [{"type": "field", "outboundTag": "direct", "domain": domains}]}}
    text = json.dumps(configuration, indent=2)
    assert len(text) > 2_400_000
    computer.connect(Kind.XRAY, [text])

    assert computer.goes_directly(bank.url(), "socks") and not computer.goes_directly(site.url(), "socks")
    assert computer.fetch(site.url(f"/bytes/{DOWNLOAD}"), "socks") == payload(DOWNLOAD)
    computer.wait_for_download(DOWNLOAD)
    computer.disconnect()


def test_what_xray_refuses_fails_the_start_with_its_words(computer):
    outbound = {"protocol": "carrier-pigeon", "settings": {"address": "203.0.113.31", "port": 1}}
    assert computer.add(Kind.XRAY, [json.dumps({"outbounds": [outbound]})])
    assert not computer.succeeds(Command.START_CONFIG)
    assert "carrier-pigeon" in computer.text(Command.GET_LOG)
    computer.assert_nothing_is_left()


def test_a_deeply_nested_or_wide_configuration_is_refused_and_costs_the_service_little_memory(wine, computer):
    """Just under the service's limit on a connection file, nesting that unfolds into millions of levels, or millions
    of small outbounds side by side."""
    levels = (8 << 20) - 1024
    outbounds = ((16 << 20) - 1024) // 3
    # Times the file: the million empty objects built before the bound on values took 8.0 (134 MB) when measured.
    for text, reason, most in [
            ("[" * levels + "]" * levels, "The Xray configuration is not a JSON object", 6),
            ('{"outbounds": ' + "[" * levels + "]" * levels + "}", "The Xray configuration is nested too deeply", 6),
            ('{"outbounds": [' + "{}," * outbounds + "{}]}", "The Xray configuration has too many values", 10)]:
        forget_peak(wine, PROGRAM)
        before = resident_kib(wine, PROGRAM)
        assert not computer.add(Kind.XRAY, [text])
        computer.service.wait_for_log(reason)
        assert (peak_kib(wine, PROGRAM) - before) * 1024 < most * len(text)
