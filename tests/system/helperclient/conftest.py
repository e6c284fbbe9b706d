import subprocess

import pytest

from rig import wait_for


class Client:
    """The GUI's helper client, run as `name` from `folder`, or from `program`; see helper_client_driver.cpp."""

    def __init__(self, wine, folder=None, name="Velquin.exe", program=None):
        self.logs = wine.app_data / "lumrel/Morvane/logs"
        program = program or wine.install("helper_client_driver.exe", folder=folder, rename=name)
        self.process = wine.spawn(program, stdin=subprocess.PIPE, stdout=subprocess.PIPE, encoding="utf-8")

    def ask(self, *words):
        print(*words, file=self.process.stdin, flush=True)
        answer = self.process.stdout.readline()
        assert answer, f"the client ended: {self.process.output()}"
        return answer.rstrip("\n")

    def log(self):
        file = self.logs / "lumrel.log"
        return file.read_text(errors="replace") if file.exists() else ""

    def wait_for_log(self, text, times=1):
        wait_for(lambda: self.log().count(text) >= times, f"'{text}' in the client's log")


@pytest.fixture
def start_client(wine):
    return lambda **options: Client(wine, **options)
