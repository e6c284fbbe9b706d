import subprocess

import pytest

from rig.servers import PATIENCE


class ProbeDriver:
    """See probe_driver.cpp for the commands."""

    def __init__(self, wine):
        self._wine = wine
        self._program = wine.install("probe_driver.exe")

    def start(self, *words):
        return self._wine.spawn(self._program, *words, stdin=subprocess.PIPE)

    def result(self, process):
        """The lines of a command that ends by itself."""
        assert process.wait(PATIENCE) == 0, process.output()
        return process.output().splitlines()

    def run(self, *words):
        return self.result(self.start(*words))

    def stop(self, process):
        process.stdin.close()
        return self.result(process)


@pytest.fixture
def driver(wine):
    return ProbeDriver(wine)
