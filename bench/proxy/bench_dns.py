"""drovel's DNS service against dnsmasq as a forwarder, and against ss-tunnel through the same Shadowsocks server. The
runs take turns, so that a busy machine hits all alike."""

import statistics

import pytest

from rig import built, peers
from rig.drovel import Drovel, service
from rig.waiting import seconds_of

NAME_SERVER = "203.0.113.53"
ROUNDS = 10
IN_FLIGHT = 32
# Through the tunnel each query is a connection of its own to drovel's TCP side, and on through Shadowsocks.
QUERIES = {"direct": {"native": 20_000, "windows": 2_000}, "through the tunnel": {"native": 1_500, "windows": 300}}
PORTS = {"native": 16053, "windows": 16153}
PEER_PORT = 5353
LEAST_SHARE = {"direct": 0.25, "through the tunnel": 0.05}


def start_drovel(world, build, remote):
    drovel = Drovel(world, build)
    blocks = service(remote, name="dns", kind="dns", port=PORTS[build], lines=[f"dns_host = dns:yes:{NAME_SERVER}:53"])
    drovel.spawn("-c", drovel.configure(blocks)).wait_for_output("drovel started")


def peer(world, road, shadowsocks):
    """A forwarder that does the same job: dnsmasq asks the name server itself, ss-tunnel through Shadowsocks."""
    if road == "direct":
        world.client.spawn("dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--no-resolv", "--no-hosts",
                           f"--server={NAME_SERVER}", "--cache-size=0", "--listen-address=127.0.0.1",
                           "--bind-interfaces", f"--port={PEER_PORT}", "--dns-forward-max=1000", port=PEER_PORT)
    else:
        world.client.spawn("ss-tunnel", "-s", shadowsocks.address, "-p", shadowsocks.port, "-m", peers.CIPHERS[0],
                           "-k", peers.PASSWORD, "-b", "127.0.0.1", "-l", PEER_PORT, "-L", f"{NAME_SERVER}:53", "-u",
                           port=PEER_PORT)


@pytest.mark.parametrize("road", ["direct", "through the tunnel"])
def bench_dns_answers_a_second(world, road):
    load = built("dns_load", "native")
    world.internet.add_address(NAME_SERVER)
    world.internet.spawn(load, "answer", NAME_SERVER, port=53)
    shadowsocks = peers.shadowsocks_server(world, verbose=False, no_delay=True)
    remote = "direct://" if road == "direct" else shadowsocks.uri
    for build in PORTS:
        start_drovel(world, build, remote)
    peer(world, road, shadowsocks)

    queries = QUERIES[road]
    contenders = {"drovel": (PORTS["native"], queries["native"]), "peer": (PEER_PORT, queries["native"]),
                  "under Wine": (PORTS["windows"], queries["windows"])}
    seconds = {name: [] for name in contenders}
    for _ in range(ROUNDS):
        for name, (port, count) in contenders.items():
            seconds[name].append(seconds_of(lambda: world.client.run(load, "ask", port, count, IN_FLIGHT)))
    rates = {name: contenders[name][1] / statistics.median(times) for name, times in seconds.items()}
    peer_name = "dnsmasq" if road == "direct" else "ss-tunnel"
    print(f"\nDNS {road}, answers a second, {IN_FLIGHT} in flight: drovel {rates['drovel']:.0f} "
          f"({rates['drovel'] / rates['peer']:.2f} times {peer_name}'s {rates['peer']:.0f}); "
          f"under Wine {rates['under Wine']:.0f} ({rates['under Wine'] / rates['peer']:.2f} times)")
    # Each query is a session, and a resolver channel of its own or, through the tunnel, a connection of its own.
    assert rates["drovel"] >= LEAST_SHARE[road] * rates["peer"]
