"""What a world's running program uses: processor time and memory as Linux counts them, handles and threads as
Windows does. Each program is named by its file name and must run once."""

import os
from pathlib import Path

from .paths import built
from .waiting import wait_for


def processor_seconds(wine, name):
    user, system = _facts_of(wine, name, "stat").rpartition(")")[2].split()[11:13]
    return (int(user) + int(system)) / os.sysconf("SC_CLK_TCK")


def private_kib(wine, name):
    return int(_facts_of(wine, name, "status").partition("RssAnon:")[2].split()[0])


def peak_kib(wine, name):
    """The most memory that it has held since it started or since `forget_peak`, as Windows' peak working set."""
    return int(_facts_of(wine, name, "status").partition("VmHWM:")[2].split()[0])


def resident_kib(wine, name):
    return int(_facts_of(wine, name, "status").partition("VmRSS:")[2].split()[0])


def thread_count(wine, name):
    """Its threads as Linux counts them: each of Windows' and a few of Wine's own."""
    return int(_facts_of(wine, name, "status").partition("Threads:")[2].split()[0])


def forget_peak(wine, name):
    """From now on `peak_kib` counts from what it holds now."""
    (pid,) = wine.process_ids(name)
    Path(f"/proc/{pid}/clear_refs").write_text("5")


def handles_and_threads(wine, *names):
    """{name: (handles, threads)}. Another program of a name, such as the GUI run for the system proxy, is waited out."""
    def counts():
        lines = wine.run(built("process_counts.exe"), *names, check=True).stdout.splitlines()
        found = {name: (int(handles), int(threads)) for name, _, handles, threads in map(str.split, lines)}
        return found if len(found) == len(lines) == len(names) else None

    return wait_for(counts, f"one each of {names}")


def _facts_of(wine, name, file):
    (pid,) = wine.process_ids(name)
    return Path(f"/proc/{pid}/{file}").read_text()
