"""The router control against a real telnet shell."""

import json
import subprocess
from pathlib import Path

import pytest

from rig import built
from rig.certificates import Authority
from rig.peers import PASSWORD, USERNAME
from rig.vpn_servers import TUNNEL_TEST_ADDRESS, OpenVpnServer

ADDRESS, LOGIN = "10.9.0.1", ("admin", "s3cret $pw")
IDLE, VPN_RUNNING, INVALID_CREDENTIALS, UNSUITABLE = 2, 4, 6, 7
OPENVPN_IPTABLES_AND_DNSMASQ = 0x1 | 0x4 | 0x8
OPENVPN_KIND, DNS_KIND = 1, 2


class Router:
    """The router, and the library that controls it."""

    def __init__(self, world):
        self.folder = world.folder / "router"
        self.tmp = self.folder / "tmp"
        self.tmp.mkdir(parents=True)
        self.host = world.add_host("router")
        for device, other, network in (("lan", world.client, "10.9.0"), ("wan", world.internet, "10.9.1")):
            self.host.link(device, other, "router0")
            self.host.ip(f"address add {network}.1/24 dev {device}")
            other.ip(f"address add {network}.2/24 dev router0")
        self.host.ip("route add default via 10.9.1.2")
        self.host.spawn("unshare", "--mount", "--pid", "--fork", "--mount-proc", "sh", Path(__file__).with_name("router.sh"),
                        self.folder, port=23)

        self._wine = world.wine
        self.library = self._wine.spawn(built("router_driver.exe"), stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        assert self.call("tmp", self._wine.windows_path(self._wine.temp))

    def call(self, *words):
        print(json.dumps(words), file=self.library.stdin, flush=True)
        return json.loads(self.library.stdout.readline())

    def tell(self, login=LOGIN):
        return self.call("tell", ADDRESS, 23, *login)

    def add(self, kind, lines, secrets):
        (self._wine.temp / "home").mkdir()
        for name, contents in secrets.items():
            (self._wine.temp / "home" / name).write_bytes(contents)
        file = self._wine.temp / "home.conf"
        file.write_text("\n".join(["#lumrel name home", *(f"#lumrel secret {name}" for name in secrets), *lines, ""]))
        assert self.call("add", self._wine.windows_path(file), kind)
        return file

    def dnsmasq_servers(self):
        (command,) = [words for words in map(command_line, self.host.process_ids()) if words[0] == "dnsmasq"]
        settings = self.tmp / command[1].removeprefix("--conf-file=/tmp/")
        return [line.removeprefix("server=") for line in settings.read_text().splitlines() if line.startswith("server=")]


def command_line(pid):
    """The words of a process, none for one that has ended since it was listed."""
    try:
        return Path(f"/proc/{pid}/cmdline").read_text().split("\0")
    except OSError:
        return [""]


@pytest.fixture
def router(world):
    return Router(world)


def test_logging_in_tells_what_the_router_can_do(router):
    assert router.tell(("admin", "wrong"))["state"] == INVALID_CREDENTIALS
    report = router.tell()
    assert (report["state"], report["flags"]) == (IDLE, OPENVPN_IPTABLES_AND_DNSMASQ)
    (router.folder / "bin/openvpn").unlink()
    assert router.tell()["state"] == UNSUITABLE
    assert "openvpn binary not found" in router.library.output()
    assert LOGIN[1] not in router.library.output()


def test_hostile_contents_arrive_byte_for_byte_and_run_nothing(router):
    secrets = {"binary.key": bytes(range(256)) * 3, "option": b"-n", "empty": b""}
    file = router.add(DNS_KIND, ["dhcp-option DNS 203.0.113.53", "# \"'; touch /tmp/owned; $HOME \\n \\c \\"], secrets)
    router.tell()
    assert router.call("configure", "home")
    for name, contents in {**secrets, "config.conf": file.read_bytes()}.items():
        assert (router.tmp / "lumrel" / name).read_bytes() == contents
    assert not list(router.folder.rglob("owned"))
    assert router.dnsmasq_servers() == ["203.0.113.53"]

    assert router.call("revert")
    assert router.dnsmasq_servers() == ["192.168.77.1"]


def test_openvpn_runs_on_the_router_until_it_is_reverted(world, router):
    server = OpenVpnServer(world, Authority(world.folder), push=(f"dhcp-option DNS {TUNNEL_TEST_ADDRESS}",))
    router.add(OPENVPN_KIND, server.properties, server.secrets)
    router.tell()
    router.call("auth", "home", USERNAME, "wrong")
    assert not router.call("configure", "home")
    assert router.call("status")["state"] == IDLE

    router.call("auth", "home", USERNAME, PASSWORD)
    assert router.call("configure", "home")
    router.host.run("ping", "-c1", "-W30", TUNNEL_TEST_ADDRESS)
    assert router.dnsmasq_servers() == [TUNNEL_TEST_ADDRESS]
    assert "-A POSTROUTING -o tun0 -j MASQUERADE" in (router.tmp / "iptables").read_text()
    first, second = router.call("status"), router.call("status")
    assert (first["state"], first["name"]) == (VPN_RUNNING, "home") and second["bytes_in"] > 0
    assert (router.tmp / "lumrel/lumrel.log").read_text().startswith(first["log"] + second["log"])
    assert "OpenVPN 2." in first["log"]

    assert router.call("revert")
    assert "tun0" not in router.host.ip("link show")
    assert router.dnsmasq_servers() == ["192.168.77.1"]
    assert not (router.tmp / "lumrel").exists()
