"""What a running trace costs the connected GUI, and whether its ticks keep to their second with many sockets open."""

import os
import socket
import statistics
import time
from datetime import datetime
from pathlib import Path

from rig import built, wait_for
from rig.product import PROGRAM

MEASURED_SECONDS = 30
SOCKETS = 2_000
HELD_ADDRESS = "198.51.100.20"
MOST_CORE_SHARE = 0.15
LONGEST_TICK_SECONDS = 1.5


def bench_a_trace_costs_little_and_keeps_its_pace(world, product):
    world.internet.add_address("1.1.1.1", "223.5.5.5", HELD_ADDRESS)
    with world.internet.entered():
        # the kernel completes and holds the connections; none is accepted
        world.keep(socket.create_server((HELD_ADDRESS, 443), backlog=2 * SOCKETS))
    product.settings.set_values(TraceConnectivity=True)
    window = product.start().sign_in().connect().desktop.window("Trace connectivity")
    product.wait_for_log("The VPN server answers through the tunnel")

    idle, _ = measured(product)
    window.child("Start trace").click()
    window.wait_for_text(" gw=")
    tracing, alone = measured(product)

    world.wine.spawn(built("tcp_talker.exe"), *[HELD_ADDRESS] * SOCKETS)
    wait_for(lambda: established_to(world, HELD_ADDRESS) >= SOCKETS, f"{SOCKETS} sockets", timeout=120)
    crowded_share, crowded = measured(product)
    window.child("Stop trace").click()

    print(f"\nconnected: {idle:.2%} of a core idle, {tracing:.2%} tracing ({tracing / idle:.1f} times), "
          f"{crowded_share:.2%} tracing with {SOCKETS:,} sockets")
    print(f"result lines in {MEASURED_SECONDS} s: {describe(alone)}; with {SOCKETS:,} sockets {describe(crowded)}")
    assert tracing - idle < MOST_CORE_SHARE
    assert len(crowded) >= len(alone) - 1, "ticks went missing"
    assert longest_gap(crowded) < LONGEST_TICK_SECONDS


def measured(product):
    """The GUI's share of a core over MEASURED_SECONDS, and the result lines that the trace wrote meanwhile."""
    before = len(result_lines(product))
    share = core_share(product)
    return share, result_lines(product)[before:]


def core_share(product):
    before = processor_seconds(product, PROGRAM)
    time.sleep(MEASURED_SECONDS)
    return (processor_seconds(product, PROGRAM) - before) / MEASURED_SECONDS


def processor_seconds(product, name):
    (pid,) = product.wine.process_ids(name)
    user, system = Path(f"/proc/{pid}/stat").read_text().rpartition(")")[2].split()[11:13]
    return (int(user) + int(system)) / os.sysconf("SC_CLK_TCK")


def gaps_between(lines):
    stamps = [datetime.strptime(line[:12], "%H:%M:%S.%f") for line in lines]
    return [(later - earlier).total_seconds() for earlier, later in zip(stamps, stamps[1:])]


def longest_gap(lines):
    return max(gaps_between(lines), default=float("inf"))


def describe(lines):
    gaps = gaps_between(lines)
    return f"{len(lines)}, {statistics.median(gaps):.2f} s apart, at most {max(gaps):.2f} s" if gaps else f"{len(lines)}"


def result_lines(product):
    trace = next(product.wine.temp.glob("lumrel/*/trace/connectivity-trace.txt"), None)
    if not trace:
        return []
    return [line for line in trace.read_text().splitlines() if " gw=" in line and " intl=" in line]


def established_to(world, address):
    return world.client.run("ss", "-Htn", "state", "established", "dst", address).stdout.count("\n")
