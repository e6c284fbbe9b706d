"""Waiting for a state instead of sleeping. The limits are generous because tests share the machine."""

import time
from pathlib import Path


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
    listening = {"tcp": "0A", "udp": "07"}[protocol]
    rows = [line.split() for table in (protocol, protocol + "6")
            for line in Path("/proc/thread-self/net", table).read_text().splitlines()[1:]]
    return any(row[1].endswith(f":{port:04X}") and row[3] == listening for row in rows)


def wait_for_port(port, protocol="tcp", timeout=60):
    wait_for(lambda: port_is_open(port, protocol), f"{protocol} port {port}", timeout)
