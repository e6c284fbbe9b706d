"""The API client, with real libcurl under Wine, against the rig's API server."""

import json
import subprocess

import pytest

from rig import api_catalog, built, wait_for
from rig.api_server import PASSWORD, USERNAME, ApiServer


class Client:
    """A run of api_driver.exe. Its commands are methods: client.update(), client.skip(seconds=30)."""

    def __init__(self, wine):
        self.log_file = wine.app_data / "lumrel/Morvane/logs/lumrel.log"
        self._process = wine.spawn(built("api_driver.exe"), stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self._taken = {}

    def __getattr__(self, word):
        def command(**arguments):
            print(json.dumps({"do": word, **arguments}), file=self._process.stdin, flush=True)
            answer = self._process.stdout.readline()
            assert answer, f"the driver ended during '{word}': {self._process.output()}"
            return json.loads(answer)
        return command

    def exit(self):
        self._process.stdin.close()
        assert self._process.wait(60) == 0

    def log(self):
        return self.log_file.read_text(errors="replace") if self.log_file.exists() else ""

    def events_named(self, name):
        return [event for event in self.events() if event["event"] == name]

    def wait_until(self, condition, hurry=False, timeout=60):
        """With `hurry`, a second passes for the client's timers at every look."""
        def look():
            if result := condition():
                return result
            return hurry and self.skip(seconds=1)
        return wait_for(look, timeout=timeout, interval=0.02)

    def wait_for_log(self, text, count=1, hurry=False):
        self.wait_until(lambda: self.log().count(text) >= count, hurry)

    def next(self, name, hurry=False, timeout=60):
        """The first event of that name that was not returned yet."""
        index = self._taken[name] = self._taken.get(name, -1) + 1
        return self.wait_until(lambda: self.events_named(name)[index:], hurry, timeout)[0]

    def start_login(self, api, **entry):
        self.add_account(**{"URL": api.url, "username": USERNAME, "password": PASSWORD, **entry})

    def sign_in(self, api, **entry):
        self.start_login(api, **entry)
        self.next("updated")

    def restore(self):
        for entry in self.providers():
            self.add_account(**entry)

    def waits(self, seconds):
        """Whether the next login or update was scheduled that far ahead. Time has passed since, but not 25 s."""
        return seconds - 25 < self.status()["retry_in"] <= seconds


@pytest.fixture
def start_client(wine):
    return lambda: Client(wine)


@pytest.fixture
def client(start_client):
    return start_client()


@pytest.fixture
def api(world):
    return _with_servers(ApiServer.on_loopback(world))


@pytest.fixture
def provider(world):
    """At the built-in hosts. Name it before `client`."""
    return _with_servers(ApiServer.for_product(world))


def _with_servers(api):
    connection = api_catalog.shadowsocks("vpn.example", 8388, "aes-256-gcm", "tunnel-password")
    api.servers = [api_catalog.server(id, connection) for id in ("oslo", "berlin")]
    return api
