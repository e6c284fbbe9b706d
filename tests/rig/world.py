"""A test world: the user's computer, and one hop away all the internet that it can reach."""

import contextlib
import functools
import os
import shutil
import signal
import tempfile
from pathlib import Path

from .host import Host
from .waiting import wait_for, wait_for_port
from .wine import SCREEN, Wine

CLIENT_IPV4, CLIENT_IPV6 = "192.168.77.2", "fd00:77::2"
ROUTER_IPV4, ROUTER_IPV6 = "192.168.77.1", "fd00:77::1"


class World:
    """While a world is entered, the calling thread is on `client`, whose eth0 leads to `internet`."""

    display = None  # see Wine
    screen = SCREEN  # of the virtual display, as Xvfb has it: "WIDTHxHEIGHTxDEPTH"

    def __enter__(self):
        assert os.environ.get("VELQUIN_SANDBOX"), "worlds are made only in the sandbox of ./dev"
        with contextlib.ExitStack() as self._stack:
            self.folder = Path(tempfile.mkdtemp(prefix="world-", dir="/mnt"))
            self.folder.chmod(0o755)
            self._stack.callback(shutil.rmtree, self.folder, ignore_errors=True)
            self.logs = self.folder / "logs"
            self.logs.mkdir()
            self._resolver = None
            self.client = self.add_host("client")
            self.internet = self.add_host("internet")
            self._connect_uplink()
            self._stack.enter_context(self.client.entered())
            self._stack = self._stack.pop_all()
        return self

    def __exit__(self, *_):
        self._stack.close()

    def keep(self, context):
        """Enters a context manager and leaves it when the world ends."""
        return self._stack.enter_context(context)

    def add_host(self, name):
        return self.keep(contextlib.closing(Host(name, self.logs)))

    @functools.cached_property
    def wine(self):
        """Windows on the client, started at the first use."""
        return self.keep(contextlib.closing(Wine(self.client, self.folder / "wine", self.display, self.screen)))

    def add_name(self, name, *addresses):
        """Has the router's resolver answer for `name`, and `internet` for its addresses."""
        self.internet.add_address(*addresses)
        names = self.folder / "names"
        with open(names, "a") as file:
            file.writelines(f"{address} {name}\n" for address in addresses)
        loaded = f"read {names}"
        if self._resolver:
            loads = self._resolver.output().count(loaded)
            self._resolver.send_signal(signal.SIGHUP)
        else:
            loads = 0
            self._resolver = self.internet.spawn(
                "dnsmasq", "--no-daemon", "--conf-file=/dev/null", "--no-resolv", "--no-hosts", "--local=/#/",
                f"--addn-hosts={names}", "--bind-interfaces", f"--listen-address={ROUTER_IPV4}", "--log-queries")
            with self.internet.entered():
                wait_for_port(53, "udp")
        wait_for(lambda: self._resolver.output().count(loaded) > loads, f"the resolver to learn {name}")

    def names_asked(self):
        """The log of the router's resolver."""
        return self._resolver.output() if self._resolver else ""

    def save_evidence(self, destination):
        """Keeps the logs, and of Windows also a screenshot."""
        shutil.copytree(self.logs, destination, dirs_exist_ok=True)
        if "wine" in vars(self):
            self.wine.save_evidence(destination)

    def _connect_uplink(self):
        self.client.link("eth0", self.internet, "lan0")
        self.internet.ip(f"address add {ROUTER_IPV4}/24 dev lan0", f"address add {ROUTER_IPV6}/64 dev lan0")
        self.client.ip(f"address add {CLIENT_IPV4}/24 dev eth0", f"address add {CLIENT_IPV6}/64 dev eth0",
                       f"route add default via {ROUTER_IPV4}", f"route add default via {ROUTER_IPV6}")
