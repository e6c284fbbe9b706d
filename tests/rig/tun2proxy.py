"""The Linux program behind the stand-in for tun2proxy: it takes the real one's options and carries IPv4 TCP.

It makes the adapter and the routes; the kernel then hands it the connections that would enter the adapter. Like the
real one when it is terminated, it leaves its bypass routes behind. It answers no DNS. With --take-defaults, which only
the rig gives, it deletes the uplink's default routes of both families as it sets up its own, as the real one may.
"""

import argparse
import fcntl
import ipaddress
import itertools
import os
import socket
import struct
import subprocess
import urllib.parse

from .servers import in_background, read_exactly, splice
from .world import CLIENT_IPV4, ROUTER_IPV4, ROUTER_IPV6

TUNSETIFF, IFF_TUN, IFF_NO_PI = 0x400454CA, 0x1, 0x1000
SO_ORIGINAL_DST = 80
UPLINK_TABLE = 77


def parse_options():
    parser = argparse.ArgumentParser(prog="tun2proxy", allow_abbrev=False)
    parser.add_argument("-p", "--proxy", required=True, type=urllib.parse.urlsplit)
    parser.add_argument("-s", "--setup", action="store_true")
    parser.add_argument("-b", "--bypass", action="append", default=[], type=ipaddress.ip_network)
    parser.add_argument("-d", "--dns", choices=["direct", "over-tcp", "virtual"])
    parser.add_argument("--dns-addr", type=ipaddress.ip_address)
    parser.add_argument("--virtual-dns-pool", type=ipaddress.ip_network)
    parser.add_argument("-t", "--tun", default="wintun")
    parser.add_argument("-6", "--ipv6-enabled", action="store_true")
    parser.add_argument("-v", "--verbosity", default="info", choices=["off", "error", "warn", "info", "debug", "trace"])
    parser.add_argument("--max-sessions", type=int)
    parser.add_argument("--exit-on-fatal-error", action="store_true")
    parser.add_argument("--take-defaults", action="store_true")
    return parser.parse_args()


def create_adapter(name):
    """It goes when this process does."""
    fcntl.ioctl(os.open("/dev/net/tun", os.O_RDWR), TUNSETIFF, struct.pack("16sH22x", name.encode(), IFF_TUN | IFF_NO_PI))


def set_up_routes(options, port):
    subprocess.run(["nft", "-f", "-"], text=True, check=True, input=f"""
        table ip tun2proxy
        delete table ip tun2proxy
        table ip tun2proxy {{
            chain output {{
                type nat hook output priority -100
                oifname "{options.tun}" meta l4proto tcp redirect to :{port}
            }}
        }}""")
    commands = [f"address add 10.0.0.33/24 dev {options.tun}", f"link set {options.tun} up"]
    commands += [f"route replace {network} via {ROUTER_IPV6 if network.version == 6 else ROUTER_IPV4}"
                 for network in options.bypass]
    # As on Windows, a socket that is bound to the uplink's address leaves through the uplink.
    commands += [f"route replace default via {ROUTER_IPV4} table {UPLINK_TABLE}",
                 f"rule add from {CLIENT_IPV4} lookup {UPLINK_TABLE}"]
    commands += [f"route add {half} via 10.0.0.1 dev {options.tun}" for half in ("0.0.0.0/1", "128.0.0.0/1")]
    if options.take_defaults:
        commands += ["route delete default", "route delete ::/0"]
    subprocess.run(["ip", "-batch", "-"], text=True, check=True, input="\n".join(commands) + "\n")


def carry(client, number, options):
    destination = client.getsockopt(socket.SOL_IP, SO_ORIGINAL_DST, 16)
    port, address = destination[2:4], destination[4:8]
    if options.verbosity in ("info", "debug", "trace"):
        source = "{}:{}".format(*client.getpeername())
        print(f"Beginning #{number} TCP {source} -> {socket.inet_ntoa(address)}:{int.from_bytes(port)}", flush=True)
    with client, socket.create_connection((options.proxy.hostname, options.proxy.port)) as proxy:
        proxy.sendall(b"\5\1\0")
        read_exactly(proxy, 2)
        proxy.sendall(b"\5\1\0\1" + address + port)
        if read_exactly(proxy, 10)[1] == 0:
            splice(client, proxy)


def main():
    options = parse_options()
    socket.create_connection((options.proxy.hostname, options.proxy.port)).close()  # the engine must be first
    listener = socket.create_server(("127.0.0.1", 0))
    create_adapter(options.tun)
    if options.setup:
        set_up_routes(options, listener.getsockname()[1])
    print("tun2proxy stand-in is running", flush=True)
    for number in itertools.count():
        in_background(carry, listener.accept()[0], number, options)


if __name__ == "__main__":
    main()
