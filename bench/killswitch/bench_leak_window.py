"""How long packets leak after the tunnel's routes vanish, and what watching costs."""

import contextlib
import os
import socket
import statistics
import time
from pathlib import Path

import pytest

from rig.ip_helper import install_ip_helper
from rig.leaks import FAR, TUNNEL_ROUTES, bring_tunnel_up, drop_tunnel_routes
from rig.stop_window import WM_CLOSE, send_message

ROUNDS = 15


def cpu_seconds(host):
    """Of every process on the host: under Wine, other processes do part of haltmere's work."""
    fields = [Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split() for pid in host.process_ids()]
    return sum(int(field[11]) + int(field[12]) for field in fields) / os.sysconf("SC_CLK_TCK")


def leak_window(world):
    """From just before the routes go to the last packet that the routing table lets out."""
    with socket.socket(type=socket.SOCK_DGRAM) as sender, contextlib.suppress(OSError):
        start = time.monotonic()
        drop_tunnel_routes(world)
        while time.monotonic() < start + 5:
            sender.sendto(b"leak", (FAR[0], 9))
            time.sleep(0.0005)
    return (time.monotonic() - start) * 1000


@pytest.mark.parametrize("notifications, limit_ms", [("silent", 150), ("working", 30)])
def bench_leak_window(world, wine, notifications, limit_ms):
    install_ip_helper(wine)
    haltmere = wine.install("com.zembric.haltmere.exe")
    bring_tunnel_up(world)
    windows = []
    for turn in range(ROUNDS):
        switch = wine.spawn(haltmere, "--tunnel", "wintun", env={"STANDIN_NOTIFICATIONS": notifications})
        switch.wait_for_output("routes v6:")
        if turn == 0:
            before = cpu_seconds(world.client)
            time.sleep(10)
            load = (cpu_seconds(world.client) - before) / 10
        time.sleep(0.3 + 0.1 * turn / ROUNDS)  # a different moment of the poll each time
        windows.append(leak_window(world))
        send_message(wine, "Haltmere", WM_CLOSE)
        switch.wait(60)
        world.client.ip(*(f"route add {net} dev wintun" for net in TUNNEL_ROUTES))
    print(f"\nhaltmere, notifications {notifications}: leak window median {statistics.median(windows):.0f} ms, "
          f"longest {max(windows):.0f} ms; watching takes {load:.1%} of a core")
    assert max(windows) <= limit_ms
