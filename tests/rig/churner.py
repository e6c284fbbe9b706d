"""A program that connects to a local port and closes at once, in a loop, as one stuck reconnecting would.

Run as `python3 -m rig.churner ADDRESS PORT MOST SECONDS`: it makes at most MOST attempts within SECONDS and then
ends by itself, printing how many connections it has made after every hundred.
"""

import socket
import sys
import time

from .waiting import wait_for

MOST = 2_000_000  # attempts: more than a minute of churn makes, even natively
SECONDS = 60
CONNECT_PATIENCE = 1  # a listener that takes nobody leaves a connection waiting; the churn goes on


class Churner:
    """Runs the program on `host`, against a loopback address of it."""

    def __init__(self, host, port, address="127.0.0.1", most=MOST, seconds=SECONDS):
        self.process = host.spawn(sys.executable, "-m", "rig.churner", address, port, most, seconds, name="churner")

    def made(self):
        """Connections made so far, by the hundred."""
        counts = [line for line in self.process.output().split() if line.isdigit()]
        return int(counts[-1]) if counts else 0

    def has_ended(self):
        return self.process.poll() is not None

    def wait_until_churning(self, made=1000):
        wait_for(lambda: self.made() >= made or self.has_ended(), "the churn")
        assert not self.has_ended(), self.process.output()

    def stop(self):
        if not self.has_ended():
            self.process.stop()


def churn(address, port, most, seconds):
    made, end = 0, time.monotonic() + seconds
    for _ in range(most):
        if time.monotonic() > end:
            break
        try:
            socket.create_connection((address, port), timeout=CONNECT_PATIENCE).close()
        except OSError:
            continue
        made += 1
        if made % 100 == 0:
            print(made, flush=True)


if __name__ == "__main__":
    churn(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4]))
