"""The GUI's connection control, without its windows, on a computer with the real service and engines."""

import base64
import json
import subprocess

from .engines import OPENVPN, OWN_PROGRAMS, TUN2PROXY, XRAY, Engines
from .helper_service import HelperService
from .peers import CIPHERS, PASSWORD, USERNAME
from .system_proxy import DIRECT, PROXY, ProxySettings, SystemProxy
from .waiting import wait_for

(NOT_CONNECTED, DISCONNECTING, STARTING, CONNECTING, CONNECTED, UNAVAILABLE, SUSPENDING, SUSPENDED, FAILED, CANCELLING,
 CANCELLED) = range(11)

USERS_PROXY = ProxySettings(server="office.example:8080", flags=DIRECT | PROXY, bypass="intranet")


class ConnectionDriver:
    """`driver("dispatch", "ss")` sends one of connection_driver.cpp's commands and returns its reply."""

    def __init__(self, world):
        self.world, self.wine = world, world.wine
        self.engines = Engines(world)
        self.proxy = SystemProxy(self.wine)
        self.proxy.write(USERS_PROXY)
        self.service = HelperService(self.wine).start()
        self.config_folder = self.wine.temp / "lumrel/Morvane/config"
        self.process = self.wine.spawn(self.wine.install("connection_driver.exe"), stdin=subprocess.PIPE)
        self._states_seen = 0
        self._routes = self.routes()

    def __call__(self, *words):
        answered = len(self._messages("reply"))
        self.process.stdin.write(json.dumps(words).encode() + b"\n")
        self.process.stdin.flush()
        return wait_for(lambda: self._messages("reply")[answered:], f"the reply to {words[0]}", 120, 0.01)[0]["reply"]

    def add(self, name, kind, lines=(), blobs=(), secrets=None, credentials=(USERNAME, PASSWORD)):
        properties = [{"propertyKey": key, "defaultValue": value} for key, _, value in (line.partition(" ") for line in lines)]
        properties += [{"type": 1, "propertyKey": "", "defaultValue": "", "propertyBlob": blob} for blob in blobs]
        self("add", {"id": name, "name": name, "type": kind, "authProvidedByAPI": True,
                     "authUsername": credentials[0], "authPassword": credentials[1],
                     "properties": properties,
                     "secrets": [{"name": file, "data": base64.b64encode(data).decode()}
                                 for file, data in (secrets or {}).items()]})

    def add_shadowsocks(self, name, server):
        self.add(name, "shadowsocks", [f"remote {server.address}:{server.port}", ";lumrel setproxy"],
                 credentials=(CIPHERS[0], PASSWORD))

    def connect(self, name):
        assert self("dispatch", name), self.log()
        self.expect(STARTING, CONNECTING, CONNECTED)

    def disconnect(self):
        self("collect_all")
        self.expect(DISCONNECTING, NOT_CONNECTED)
        self.assert_nothing_is_left()

    def new_states(self):
        return [message["state"] for message in self._messages("state")[self._states_seen:]]

    def expect(self, *states):
        """The next states that are announced."""
        wait_for(lambda: len(seen := self.new_states()) >= len(states) or seen != [*states[:len(seen)]],
                 f"the states {states}", interval=0.01)
        assert self.new_states()[:len(states)] == [*states], self.log()
        self._states_seen += len(states)

    def skip_states(self):
        self._states_seen += len(self.new_states())

    def posts(self, name):
        return sum(message["event"] == name for message in self._messages("event"))

    def log(self):
        return (self.wine.app_data / "lumrel/Morvane/logs/lumrel.log").read_text(errors="replace")

    def routes(self):
        listings = (self.world.client.run("ip", family, "route").stdout for family in ("-4", "-6"))
        return sorted(line for listing in listings for line in listing.splitlines() if not line.startswith("fe80"))

    def assert_nothing_is_left(self):
        for program in [*OWN_PROGRAMS, OPENVPN, XRAY, TUN2PROXY]:
            self.wine.wait_until_gone(program)
        wait_for(lambda: self.routes() == self._routes, "the routes to be as they were")
        assert [file.name for file in self.config_folder.iterdir() if file.suffix != ".log"] == []
        assert self.proxy.read() == USERS_PROXY

    def _messages(self, key):
        lines = self.process.output().split("\n")[:-1]
        return [message for message in (json.loads(line) for line in lines if line.startswith("{")) if key in message]
