"""A leak detector: the client keeps sending to far addresses, and the router counts what arrives past the tunnel."""

import contextlib
import json
import socket
import threading
import time

from .waiting import wait_for

FAR = ("203.0.113.9", "2001:db8::9")
EXCEPTIONS = ("203.0.113.5", "2001:db8::5")
KINDS = {(address, protocol) for address in FAR + EXCEPTIONS for protocol in ("tcp", "udp", "icmp")}
TUNNEL_ROUTES = ("0.0.0.0/1", "128.0.0.0/1", "::/1", "8000::/1")


def bring_tunnel_up(world):
    """An adapter called wintun that takes all traffic, the way a VPN's does."""
    world.client.link("wintun", world.add_host("vpn"), "tunnel0")
    world.client.ip("address add 10.8.0.2/24 dev wintun", *(f"route add {net} dev wintun" for net in TUNNEL_ROUTES))


def drop_tunnel_routes(world):
    world.client.ip(*(f"route delete {net}" for net in TUNNEL_ROUTES))


class LeakDetector:
    def __init__(self, world):
        self._router = world.internet
        self._rounds = 0
        self._stop = threading.Event()
        self._sender = threading.Thread(target=self._send_rounds)
        rules = "\n".join(_counting_rule(*kind) for kind in KINDS)
        self._router.run("nft", "-f", "-", input="table inet leaks {\nchain count {\n"
                         f"type filter hook prerouting priority 0\n{rules}\n}}\n}}\n")

    def __enter__(self):
        self._sender.start()
        return self

    def __exit__(self, *_):
        self._stop.set()
        self._sender.join()

    def arriving(self):
        """The (address, protocol) pairs that reach the router from now on."""
        self._wait_rounds(2)
        before = self._counts()
        self._wait_rounds(10)
        return {kind for kind, count in self._counts().items() if count > before[kind]}

    def _wait_rounds(self, count):
        goal = self._rounds + count
        wait_for(lambda: self._rounds >= goal, "the sender")

    def _counts(self):
        entries = json.loads(self._router.run("nft", "--json", "list", "ruleset").stdout)["nftables"]
        rules = [entry["rule"] for entry in entries if "rule" in entry]
        return {tuple(rule["comment"].split()): rule["expr"][-2]["counter"]["packets"] for rule in rules}

    def _send_rounds(self):
        while not self._stop.is_set():
            for kind in KINDS:
                with contextlib.suppress(OSError):
                    _send(*kind)
            self._rounds += 1
            time.sleep(0.005)


def _counting_rule(address, protocol):
    version, icmp = ("ip6", "ipv6-icmp") if ":" in address else ("ip", "icmp")
    carried = icmp if protocol == "icmp" else protocol
    return f'{version} daddr {address} meta l4proto {carried} counter drop comment "{address} {protocol}"'


def _send(address, protocol):
    family, icmp, echo = ((socket.AF_INET6, socket.IPPROTO_ICMPV6, 128) if ":" in address
                          else (socket.AF_INET, socket.IPPROTO_ICMP, 8))
    kind = socket.SOCK_STREAM if protocol == "tcp" else socket.SOCK_DGRAM
    with socket.socket(family, kind | socket.SOCK_NONBLOCK, icmp if protocol == "icmp" else 0) as sender:
        sender.connect((address, 80))
        sender.send(bytes([echo]) + bytes(7))
