"""drovel against ss-local and microsocks, on loopback. The runs take turns, so that a busy machine hits all alike."""

import bisect
import dataclasses
import os
import random
import resource
import signal
import statistics
import subprocess
import time
from pathlib import Path

import pytest

from rig import built, peers
from rig.drovel import Drovel, block, service, socks5
from rig.servers import echo_server, read_exactly

MB = 1_000_000
SOURCE_PORT, PEER_PORT, WINDOWS_PORT, SECOND_PORT = 9000, 1080, 16105, 16006
ROUNDS = 15
# A download's rounds are short and many, so that the rounds compared follow each other closely: what a round costs the
# kernel moves by a tenth to a quarter from one round to the next, and its level from one minute to the next.
DOWNLOAD_ROUNDS = 60
# perf's timer finds a contender each time it has run this long, in its own code or in the kernel's, so that the 3 to
# 4 s of kernel time of drovel's download rounds are 15,000 to 20,000 samples. The kernel's own split of a process's time counts its
# 250 ticks a second: some 13 in such a round, 8 % each.
SAMPLE_NANOSECONDS = 200_000
KERNEL_ADDRESSES = 0xFFFF_8000_0000_0000
TICKS = os.sysconf("SC_CLK_TCK")


@dataclasses.dataclass
class Contender:
    port: int
    pid: int
    size: int = 64 * MB
    times: int = 1
    seconds: list = dataclasses.field(default_factory=list)
    cpu: list = dataclasses.field(default_factory=list)
    packets: list = dataclasses.field(default_factory=list)
    spans: list = dataclasses.field(default_factory=list)  # each round's start and end, on the monotonic clock
    user: list = dataclasses.field(default_factory=list)  # of each round, from perf's samples
    kernel: list = dataclasses.field(default_factory=list)

    def speed(self):
        return self.size / MB / statistics.median(self.seconds)

    def rate(self):
        return self.times / statistics.median(self.seconds)

    def total_per_gb(self, figures):
        """Of all rounds together."""
        return sum(figures) / (self.size * self.times * len(figures)) * 1000 * MB

    def cpu_per_gb(self):
        return self.total_per_gb(self.cpu)

    def times_per_gb(self):
        return f"user {self.total_per_gb(self.user):.3f}, kernel {self.total_per_gb(self.kernel):.3f} s/GB"

    def packets_per_gb(self):
        return f"{self.total_per_gb(self.packets):,.0f} packets/GB"


def cpu_seconds(pid):
    """Of all its threads, those that have ended too, in 10 ms ticks."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


class Sampler:
    """Where a process's CPU time goes, to its own code or to the kernel, from where perf's timer finds it and when."""

    def __init__(self, pid, path):
        self.path = path
        self.process = subprocess.Popen(
            ["perf", "record", "--quiet", "-e", "cpu-clock", "-c", str(SAMPLE_NANOSECONDS), "--clockid", "monotonic",
             "-p", str(pid), "-o", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while not path.exists():
            assert self.process.poll() is None, "perf record ended at once"
            time.sleep(0.05)
        time.sleep(0.2)

    def split(self, contender):
        """Fills in the contender's user and kernel time of each of its rounds."""
        self.process.send_signal(signal.SIGINT)  # it writes what it found, and ends by the same signal
        self.process.wait(timeout=120)
        samples = subprocess.run(["perf", "script", "--input", self.path, "--fields", "time,ip"], capture_output=True,
                                 text=True, check=True).stdout.split()
        found = sorted((float(when.rstrip(":")), int(place, 16) >= KERNEL_ADDRESSES)
                       for when, place in zip(samples[::2], samples[1::2]))
        times = [when for when, _ in found]
        for start, end in contender.spans:
            kernel = sum(in_kernel for _, in_kernel in found[bisect.bisect(times, start):bisect.bisect(times, end)])
            user = bisect.bisect(times, end) - bisect.bisect(times, start) - kernel
            contender.user.append(user * SAMPLE_NANOSECONDS / 1e9)
            contender.kernel.append(kernel * SAMPLE_NANOSECONDS / 1e9)


def totals(contender, peer, figures):
    """The ratio of a figure's totals over all rounds, and two standard errors of it from how each round's pair
    strays from that ratio. It is the ratio of the figures a GB that the bench prints: each round counts by what it
    cost, where a median of the rounds' own ratios would pass over the costliest."""
    ours, theirs = figures(contender), figures(peer)
    ratio = sum(ours) / sum(theirs)
    strays = [mine - ratio * its for mine, its in zip(ours, theirs)]
    count = len(strays)
    error = (sum(stray * stray for stray in strays) / (count * (count - 1))) ** 0.5 / (sum(theirs) / count)
    return ratio, 2 * error


def within(bound, ratio, spread):
    """Whether the ratio, less its two standard errors, is within the bound. Those errors are the machine's: they count
    up to 3 % of the bound, as the speed's do."""
    return ratio - min(0.03 * bound, spread) <= bound


def paired(contender, peer, figures):
    """The median of the ratios of a figure in rounds run one after the other, and two standard errors of that median,
    from how the ratios spread (their median absolute deviation): what a machine's load does to both falls out."""
    ratios = [ours / theirs for ours, theirs in zip(figures(contender), figures(peer))]
    middle = statistics.median(ratios)
    spread = 1.4826 * statistics.median(abs(ratio - middle) for ratio in ratios)
    return middle, 2 * 1.2533 * spread / len(ratios) ** 0.5


def race(world, *contenders, host="127.0.0.1", split_cpu=True, rounds=ROUNDS):
    """With `split_cpu`, each contender's CPU time of each round is also split between its own work and the kernel's."""
    load = built("proxy_load", "native")
    world.client.spawn(load, "serve", SOURCE_PORT, port=SOURCE_PORT)
    samplers = [Sampler(each.pid, world.folder / f"cpu-{index}.data") for index, each in enumerate(contenders)
                if split_cpu]
    for _ in range(rounds):
        for each in contenders:
            start, cpu = time.monotonic(), cpu_seconds(each.pid)
            fetched = world.client.run(load, "fetch", each.port, host, SOURCE_PORT, each.size, each.times)
            each.spans.append((start, time.monotonic()))
            each.seconds.append(each.spans[-1][1] - start)
            each.cpu.append(cpu_seconds(each.pid) - cpu)
            each.packets.append(int(fetched.stdout))
    for each, sampler in zip(contenders, samplers):
        sampler.split(each)


def start(world, build, *blocks):
    """Without the control port, which only one drovel could have."""
    drovel = Drovel(world, build)
    drovel.spawn("-c", drovel.configure(*blocks)).wait_for_output("drovel started")
    return drovel


def both_builds(world, remote):
    native = start(world, "native", service(remote))
    windows = start(world, "windows", service(remote, port=WINDOWS_PORT))
    return Contender(16005, native.process_id()), Contender(WINDOWS_PORT, windows.process_id(), 16 * MB)


@pytest.mark.parametrize("cipher", peers.CIPHERS)
def bench_shadowsocks_download(world, cipher):
    common = ["-s", "127.0.0.1", "-p", 8388, "-m", cipher, "-k", peers.PASSWORD]
    world.client.spawn("ss-server", *common, port=8388)
    peer = Contender(PEER_PORT, world.client.spawn("ss-local", *common, "-l", PEER_PORT, port=PEER_PORT).pid)
    native, windows = both_builds(world, f"shadowsocks://{cipher}:{peers.PASSWORD}@127.0.0.1:8388")
    race(world, native, peer, windows, rounds=DOWNLOAD_ROUNDS)
    print(f"\n{cipher}:", "; ".join(
        f"{name} {each.speed():.0f} MB/s on {each.cpu_per_gb():.2f} CPU s/GB ({each.times_per_gb()}), "
        f"{each.packets_per_gb()}" for name, each in [("drovel", native), ("ss-local", peer), ("under Wine", windows)]))
    # The speed is the median of the rounds' ratios, each round of drovel beside the peer's that follows it; the
    # times and packets are those of all rounds together.
    speed, speed_spread = paired(native, peer, lambda each: [1 / seconds for seconds in each.seconds])
    user, user_spread = totals(native, peer, lambda each: each.user)
    kernel, kernel_spread = totals(native, peer, lambda each: each.kernel)
    packets, packets_spread = totals(native, peer, lambda each: each.packets)
    tolerance = min(0.03, speed_spread)
    print(f"drovel against ss-local, within two standard errors: speed {speed:.3f} +-{speed_spread:.3f} in the median "
          f"round (counting as the same within {tolerance:.3f}); in all rounds user time {user:.3f} +-{user_spread:.3f}, "
          f"kernel time {kernel:.3f} +-{kernel_spread:.3f}, packets {packets:.3f} +-{packets_spread:.3f}")
    # Both wait for the one ss-server, so the same speed is the best either can reach.
    assert speed >= 1 - tolerance
    # drovel's own work, and what its system calls cost beside the peer's on the same machine: the kernel's share
    # follows the packets that each sends and acknowledges.
    assert within(0.8, user, user_spread)
    assert within(1.05, kernel, kernel_spread)


def bench_direct_download(world):
    peer = Contender(PEER_PORT,
                     world.client.spawn("microsocks", "-i", "127.0.0.1", "-p", PEER_PORT, port=PEER_PORT).pid)
    native, windows = both_builds(world, "direct://")
    race(world, native, peer, windows, rounds=DOWNLOAD_ROUNDS)
    print(f"\ndirect: drovel {native.speed():.0f} MB/s; microsocks {peer.speed():.0f}; Wine {windows.speed():.0f}")
    print("; ".join(f"{name} {each.times_per_gb()}, {each.packets_per_gb()}"
                    for name, each in [("drovel", native), ("microsocks", peer), ("under Wine", windows)]))
    assert native.speed() >= 2 * peer.speed()


def large_access_list():
    chance = random.Random(1)
    names = ["".join(chance.choices("abcdefghijklmnopqrstuvwxyz", k=chance.randint(3, 20))) for _ in range(5261)]
    shapes = [r"d:^{}\.com$", r"d:(^|\.){}\.example$", r"d:^{}\."]
    ranges = [f"d:{chance.randint(1, 99)}.{chance.randrange(256)}.{chance.randrange(256)}.0/{chance.randint(10, 24)}"
              for _ in range(5379)]
    return block("acl_table", "acl", *(chance.choice(shapes).format(name) for name in names), *ranges)


@pytest.mark.parametrize("build, times", [("native", 1000), ("windows", 50)])
def bench_connections_with_a_large_access_list(world, build, times):
    name = "static.unlisted-site.example"
    world.add_name(name, "127.0.0.1")
    drovel = start(world, build, large_access_list(), service(), service(port=SECOND_PORT, lines=["acl = acl"]))
    plain, listed = (Contender(port, drovel.process_id(), 1, times) for port in (16005, SECOND_PORT))
    race(world, plain, listed, host=name, split_cpu=False)
    print(f"\n{build}: {plain.rate():.0f} connections a second without a list, {listed.rate():.0f} with 10,640 entries")
    assert build == "windows" or listed.rate() >= 0.8 * plain.rate()


@pytest.mark.parametrize("build", ["native", "windows"])
def bench_a_thousand_idle_sessions(world, build):
    _, most_files = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (most_files, most_files))
    echo_server(world, "203.0.113.11", 7)
    drovel = start(world, build, service())
    before = drovel.resident_bytes()
    sessions = [socks5("203.0.113.11", 7) for _ in range(1000)]
    for session in sessions:
        session.sendall(bytes(20_000))
        read_exactly(session, 20_000)
    growth = (drovel.resident_bytes() - before) / MB
    print(f"\n{build}: 1,000 idle sessions, all served, take {growth:.1f} MB")
    assert build == "windows" or growth <= 32
