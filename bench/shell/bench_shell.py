"""The main window with many servers, and the cost of the GUI and the helper while connected and over many connects."""

import statistics
import time

from rig import built, helper_service, wait_for
from rig.product import PROGRAM, Command
from rig.usage import private_kib, processor_seconds

WATCHED = (PROGRAM, helper_service.PROGRAM)
IDLE_SECONDS = 20
ROUNDS, CONNECTS_PER_ROUND = 10, 10
FLAT_KIB_PER_ROUND = 64


def bench_the_server_list_grows_linearly(wine):
    few, many = map(float, wine.run(built("server_list_benchmark.exe"), "100", "1000", check=True).stdout.split())
    print(f"\n1,000 servers: {many / 1000:.1f} ms, {many / few:.1f} times that of 100")
    assert many / few <= 12


def bench_an_idle_connection_costs_little(product):
    product.start().sign_in().connect().wait_for_log("The VPN server answers through the tunnel")
    before = {name: processor_seconds(product.wine, name) for name in WATCHED}
    time.sleep(IDLE_SECONDS)
    shares = {name: (processor_seconds(product.wine, name) - before[name]) / IDLE_SECONDS for name in WATCHED}
    print("\nconnected and idle: " + ", ".join(f"{name} {share:.2%} of a core" for name, share in shares.items()))
    assert sum(shares.values()) < 0.02


def bench_memory_stays_flat(product):
    """A leak shows in every round. The median leaves out the single steps with which the pool of workers grows."""
    def memory_after(connects):
        for caption in ["Disconnect", "Connect"] * connects:
            product.command(Command.TOGGLE_CONNECTION)
            wait_for(lambda: button.text == caption and button.enabled, f"the button to say {caption}")
        return {name: private_kib(product.wine, name) for name in WATCHED}

    button = product.start().sign_in().connect_button
    samples = [memory_after(connects) for connects in [1, *[CONNECTS_PER_ROUND] * ROUNDS]]
    for name in WATCHED:
        sizes = [sample[name] for sample in samples]
        print(f"\n{name}, KiB after every {CONNECTS_PER_ROUND} connects: {sizes}")
        assert statistics.median(after - before for before, after in zip(sizes, sizes[1:])) < FLAT_KIB_PER_ROUND
