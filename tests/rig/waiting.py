"""Waiting for a state instead of sleeping. The limits are generous because tests share the machine."""

import contextlib
import os
import time
from pathlib import Path


def seconds_of(call):
    """How long `call` takes by the clock: a bench's figure, set against a peer's in the same run."""
    started = time.perf_counter()
    call()
    return time.perf_counter() - started


def wait_for(condition, what=None, timeout=60, interval=0.05):
    """Returns the first true result of `condition`."""
    deadline = time.monotonic() + timeout
    while not (result := condition()):
        if time.monotonic() > deadline:
            raise TimeoutError(f"waited {timeout} s for {what or condition}")
        time.sleep(interval)
    return result


def port_is_open(port, protocol="tcp"):
    """Whether something listens on the port in this thread's namespace; the listener notices nothing."""
    return bool(listening_sockets([port], protocol))


def listening_sockets(ports, protocol="tcp"):
    """The inodes of the sockets that listen on these ports in this thread's namespace."""
    listening = {"tcp": "0A", "udp": "07"}[protocol]
    rows = [line.split() for table in (protocol, protocol + "6")
            for line in Path("/proc/thread-self/net", table).read_text().splitlines()[1:]]
    return {row[9] for row in rows if int(row[1].rpartition(":")[2], 16) in ports and row[3] == listening}


def socket_holders(inode):
    """The file names of the Linux programs that hold the socket."""
    holders = set()
    for process in Path("/proc").iterdir():
        if process.name.isdigit():
            with contextlib.suppress(OSError):  # the process has ended, or is not ours to look at
                if any(_link(fd) == f"socket:[{inode}]" for fd in (process / "fd").iterdir()):
                    holders.add(Path(os.readlink(process / "exe")).name)
    return holders


def _link(path):
    """Where a link leads, or None once it has gone."""
    try:
        return os.readlink(path)
    except OSError:
        return None


def wait_for_port(port, protocol="tcp", timeout=60):
    wait_for(lambda: port_is_open(port, protocol), f"{protocol} port {port}", timeout)
