"""The whole product over 200 connects and disconnects with traffic flowing: the GUI and the helper service keep their
handles, threads and memory."""

import contextlib
import threading
import time

from rig import helper_service
from rig.product import PROGRAM, PROXY_URL
from rig.trend import growth_per_round
from rig.usage import handles_and_threads, private_kib
from rig.world import CLIENT_IPV4

WATCHED = (PROGRAM, helper_service.PROGRAM)
ROUNDS, CONNECTS_PER_ROUND = 20, 10
# A leak shows in every round; a pool of workers or the heap grows in a single step, and a level count wanders.
GROWTH_PER_ROUND = {"handles": 1, "threads": 1, "KiB": 64}
MEASURES = ("handles", "threads", "KiB")
READINGS, READING_INTERVAL = 5, 0.5
DOWNLOAD_BYTES = 4_000_000


def bench_200_connects_under_traffic_leave_nothing_behind(product):
    product.start().sign_in()
    samples = []
    with traffic_through(product) as downloaded:
        for _ in range(ROUNDS):
            for _ in range(CONNECTS_PER_ROUND):
                assert product.connect().fetch() != CLIENT_IPV4
                product.disconnect().wait_until_ready()
            samples.append(usage(product))
    print(f"\n{ROUNDS * CONNECTS_PER_ROUND} connects, {downloaded[0] / 1e6:.0f} MB through the tunnel meanwhile")
    growth = {}
    for (name, measure), figures in sorted(transposed(samples).items()):
        growth[name, measure] = growth_per_round(figures)
        print(f"{name} {measure} after every {CONNECTS_PER_ROUND} connects: {figures}; "
              f"growth {growth[name, measure]:.2f} a round")
    assert all(growth[key] < GROWTH_PER_ROUND[key[1]] for key in growth), growth


@contextlib.contextmanager
def traffic_through(product):
    """Downloads through the connection's proxy, one after another, whether it is up or not. Yields [bytes so far]."""
    downloaded, stopping = [0], threading.Event()

    def download():
        while not stopping.is_set():
            result = product.world.client.run("curl", "-s", "-m", 30, "-o", "/dev/null", "-w", "%{size_download}",
                                              "-x", PROXY_URL, product.web.url(f"/bytes/{DOWNLOAD_BYTES}"), check=False)
            downloaded[0] += int(result.stdout or 0)
            stopping.wait(0.05)

    downloader = threading.Thread(target=download, daemon=True)
    downloader.start()
    try:
        yield downloaded
    finally:
        stopping.set()
        downloader.join()
    assert downloaded[0] >= DOWNLOAD_BYTES * ROUNDS


def usage(product):
    """The least of a few readings, which leaves out work that is just ending."""
    def reading():
        time.sleep(READING_INTERVAL)
        counts = handles_and_threads(product.wine, *WATCHED)
        return {(name, measure): value for name in WATCHED
                for measure, value in zip(MEASURES, (*counts[name], private_kib(product.wine, name)))}

    return {key: min(values) for key, values in transposed([reading() for _ in range(READINGS)]).items()}


def transposed(samples):
    return {key: [sample[key] for sample in samples] for key in samples[0]}
