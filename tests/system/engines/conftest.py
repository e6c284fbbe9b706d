import json
import struct
from pathlib import Path

import pytest

from rig import wait_for
from rig.dns_settings import split_dns
from rig.engines import OPENVPN, OWN_PROGRAMS, TUN2PROXY, XRAY, Engines
from rig.helper_pipe import Command, Status, text_of
from rig.helper_service import HelperService
from rig.servers import WebServer
from rig.system_proxy import DIRECT, PROXY, ProxySettings, SystemProxy
from rig.waiting import listening_sockets, socket_holders
from rig.wine_template import WINESERVER
from rig.world import CLIENT_IPV4

ENGINE_PORTS = range(16004, 16009)
USERS_PROXY = ProxySettings(server="office.example:8080", flags=DIRECT | PROXY, bypass="intranet")
PROGRAM_PATHS = {Command.TELL_DR: "com.zembric.drovel.exe", Command.TELL_OVPN: "com.zembric.tunshim.exe",
                 Command.TELL_XRAY: XRAY, Command.TELL_HALTMERE: "com.zembric.haltmere.exe",
                 Command.TELL_CFGPROXY: "Velquin.exe"}
NAME = "berlin 1"


class Computer:
    """The user's computer with the real service, and a client that drives one connection as the GUI would."""

    def __init__(self, world):
        self.world, self.wine = world, world.wine
        self.engines = Engines(world)
        self.wine.install("Velquin.exe")
        self.proxy = SystemProxy(self.wine)
        self.proxy.write(USERS_PROXY)
        self.service = HelperService(self.wine)
        self.folder = self.service.tmp_dir
        self.original_routes = self.routes()
        self.engine_sockets = set()
        self.start_service()

    def start_service(self):
        self.client = self.service.start().claim()
        for command, program in PROGRAM_PATHS.items():
            self.client.ok(command, self.wine.program_folder / program)

    def add(self, kind, lines, secrets=None, credentials=None):
        """Whether the file was accepted."""
        directives = [f";lumrel name {NAME}"]
        (self.folder / NAME).mkdir(exist_ok=True)
        for file, data in (secrets or {}).items():
            (self.folder / NAME / file).write_bytes(data)
            directives.append(f";lumrel secret {file}")
        (path := self.folder / f"{NAME}.conf").write_text("\r\n".join([*directives, *lines]))
        accepted = self.client.add_config(path, kind) == NAME
        if credentials:
            self.client.set_auth(NAME, *credentials)
        return accepted

    def connect(self, *arguments, **options):
        assert self.add(*arguments, **options), self.service.log()
        for command in (Command.START_CONFIG, Command.WAIT_CONN_EST):
            assert self.succeeds(command), self.text(Command.GET_LOG)
        self.engine_sockets |= listening_sockets(ENGINE_PORTS)

    def succeeds(self, command):
        return self.client.status(command, NAME) == Status.OK

    def send(self, command):
        return self.client.send(command, NAME)

    def ask(self, command):
        return self.client.ok(command, NAME)

    def text(self, command):
        return text_of(self.ask(command))

    def listeners(self):
        return json.loads(self.text(Command.FETCH_LISTENING_ADDRESS))

    def engine_log(self):
        return self.wine.unix_path(self.text(Command.GET_LOG_FILE)).read_text(errors="replace")

    def wait_for_download(self, size):
        """Until the counters show it, and show it as received."""
        def counted():
            received, sent = struct.unpack("<QQ", self.ask(Command.GET_TRANSFERRED))
            return received >= size > sent > 0

        wait_for(counted, "the counters to grow")

    def fetch(self, url, proxy=None, host=None):
        """`proxy` is "http" or "socks": the first such listener. `host` replaces the Host header."""
        options = ["--noproxy", "*"]
        if proxy:
            listener = self.listeners()[proxy][0]
            scheme = {"http": "http", "socks": "socks5h"}[proxy]
            options = ["--noproxy", "", "--proxy", f"{scheme}://{listener['host']}:{listener['port']}"]
        if host:
            options += ["--header", f"Host: {host}"]
        return self.world.client.run("curl", "-sS", "--fail", "-m", 60, *options, url, text=False).stdout

    def goes_directly(self, url, proxy=None):
        return self.fetch(url, proxy).decode() == CLIENT_IPV4

    def routes(self):
        return sorted(line for family in ("-4", "-6") for line in self.world.client.run("ip", family, "route").stdout.splitlines()
                      if not line.startswith("fe80"))

    def disconnect(self):
        self.ask(Command.STOP_CONFIG)
        self.assert_nothing_is_left()

    def assert_nothing_is_left(self):
        for program in [*OWN_PROGRAMS, OPENVPN, XRAY, TUN2PROXY]:
            self.wine.wait_until_gone(program)
        wait_for(lambda: not self.engines_listening(), "the engines' ports to close")
        wait_for(lambda: self.routes() == self.original_routes, "the routes to be as they were")
        assert {file.name for file in self.folder.iterdir() if file.suffix != ".log"} == {NAME, f"{NAME}.conf"}
        assert self.proxy.read() == USERS_PROXY
        assert self.engines.winhttp_proxy() == ""
        assert self.split_dns() == ""
        assert self.engines.firewall_rules() == []

    def engines_listening(self):
        """Under Wine, the listening sockets of an engine that is ended while a request to it is in flight can stay
        with wineserver after the engine has gone, where Windows closes them with it. Those are left out: an
        engine's own sockets that only wineserver holds. wineserver holds a live engine's listeners alone as well,
        so what shows that the engine is gone is the wait for its end that comes before this."""
        return {inode for inode in listening_sockets(ENGINE_PORTS)
                if inode not in self.engine_sockets or socket_holders(inode) != {Path(WINESERVER).name}}

    def split_dns(self):
        return split_dns(self.wine)


@pytest.fixture
def computer(world):
    return Computer(world)


@pytest.fixture
def site(world):
    return WebServer(world, "site.example", "198.51.100.10")


@pytest.fixture
def bank(world):
    return WebServer(world, "www.bank.example", "198.51.100.20")
