"""The analysis names a real fault, made while the connected product traces, for what it is."""

import socket

import pytest

from rig import built, wait_for
from rig.world import ROUTER_IPV4

SERVER = "203.0.113.100"
RESULTS_NEEDED = {None: 1, ROUTER_IPV4: 8, SERVER: 34}  # a server's outage is named from 30 s on


@pytest.mark.parametrize("silenced, field, event, finding", [
    (None, " conn=", "server addresses: s1=" + SERVER, "; no outages."),
    (ROUTER_IPV4, " gw=-", f"! gw {ROUTER_IPV4} stopped answering", "The local network lost packets"),
    (SERVER, " srv=-", "! srv (all 1 addresses) stopped answering", "none of the VPN server answered, while 1.1.1.1 abroad did"),
], ids=["nothing", "router", "server"])
def test_the_analysis_names_what_is_wrong(world, product, silenced, field, event, finding):
    def results_with(text):
        return sum(text in line and " intl=" in line for line in recorded(product).splitlines())

    world.internet.add_address("1.1.1.1", "223.5.5.5")
    product.settings.set_values(TraceConnectivity=True)
    window = product.start().sign_in().connect().desktop.window("Trace connectivity")
    window.child("Start trace").click()
    wait_for(lambda: results_with(" srv=") >= 2, "the first results")
    if silenced:
        world.internet.run("nft", "add table ip fault; add chain ip fault input { type filter hook input priority 0; }; "
                                  f"add rule ip fault input ip daddr {silenced} drop")
    wait_for(lambda: results_with(field) >= RESULTS_NEEDED[silenced], f"'{field}' in the trace", timeout=180)
    window.child("Stop trace").click()

    report = window.wait_for_text("Analysis of")
    assert event in recorded(product)
    assert finding in report
    assert ("The local network lost" in report) == (silenced == ROUTER_IPV4)
    assert ("About the line:" in report) == bool(silenced)


BYPASSED = "9.9.9.9"  # an address that the application reaches past the proxy
EARLIER = "9.9.9.10"  # reached before the trace, so that its line tells that the trace has taken in what was open


def test_an_application_that_ignores_the_proxy_is_named(world, product):
    world.internet.add_address("1.1.1.1", "223.5.5.5", BYPASSED, EARLIER)
    with world.internet.entered():
        for address in (BYPASSED, EARLIER):  # the kernel completes the connections; nobody needs to accept
            world.keep(socket.create_server((address, 443)))
    product.settings.set_values(TraceConnectivity=True)
    window = product.start().sign_in().connect().desktop.window("Trace connectivity")
    world.wine.spawn(built("tcp_talker.exe"), EARLIER)
    window.child("Start trace").click()
    # A connection that is older than the trace's first look at the open ones counts as open before the trace.
    wait_for(lambda: f"tcp_talker tcp {EARLIER} port 443 outside the VPN (eth0) (already open)" in recorded(product),
             "the trace's first look at the open connections")

    world.wine.spawn(built("tcp_talker.exe"), BYPASSED)  # it connects directly, whatever the system proxy says
    wait_for(lambda: f"tcp_talker tcp {BYPASSED} port 443 outside the VPN" in recorded(product),
             "the application's connection in the trace", timeout=60)
    window.child("Stop trace").click()

    report = window.wait_for_text("Analysis of")
    evidence = f"{report}\n--- the trace's lines about tcp_talker:\n{lines_about(recorded(product), 'tcp_talker')}"
    assert f"tcp_talker ignores the system proxy: without TUN mode its traffic to {BYPASSED}" in report, evidence
    assert "does not use the VPN, because TUN mode is off and it ignores the system proxy." in report, evidence


def lines_about(text, word):
    return "\n".join(line for line in text.splitlines() if word in line)


def recorded(product):
    return "".join(file.read_text() for file in product.wine.temp.glob("lumrel/*/trace/connectivity-trace.txt"))
