"""The engines of a world's Windows: the product's own, and stand-ins behind which Linux programs do the work."""

import contextlib
import json
import os
import re
import signal
import shutil
import subprocess
import sys

from . import registry
from .paths import ROOT, built
from .servers import TcpServer, in_background
from .system_proxy import OVERRIDES_KEY

LAUNCHER_PORT = 16099
FIREWALL_SERVICE = "MpsSvc"  # without which netsh answers nothing about the firewall
FIREWALL_RULES = r"HKLM\SYSTEM\CurrentControlSet\Services\SharedAccess\Parameters\FirewallPolicy\FirewallRules"
OPENVPN, XRAY, TUN2PROXY = (f"com.zembric.{name}.exe" for name in ("openvpn", "xray", "tun2proxy"))
_XRAY_ACCESS = re.compile(rb"(\d{4}/\d\d/\d\d \S+ )(\S+ (?:accepted|rejected) .*\n)")
OWN_PROGRAMS = [f"com.zembric.{name}.exe" for name in ("drovel", "tunshim", "twinrun", "haltmere")]
HALTMERE = OWN_PROGRAMS[-1]


class Engines:
    """Puts all that the helper starts into the program folder. `runs` lists the stand-ins' (program, arguments).
    With `tun2proxy_takes_defaults` the stand-in for tun2proxy deletes the uplink's defaults as it sets up."""

    def __init__(self, world):
        self._world = world
        self._wine = wine = world.wine
        self._children = {}
        self.runs = []
        self.tun2proxy_takes_defaults = False
        wine.install(*OWN_PROGRAMS, "wintun.dll", "WinDivert.dll")
        for name in (OPENVPN, XRAY, TUN2PROXY):
            wine.install("engine_launcher.exe", rename=name)
        for name in ("geoip.dat", "geosite.dat"):
            (wine.program_folder / name).touch()
        shutil.copy(built("netsh.exe"), wine.drive_c / "windows/system32")
        registry.write(wine, {OVERRIDES_KEY: {"netsh.exe": "native"}})
        self._install_firewall_service()
        TcpServer(world, "127.0.0.1", LAUNCHER_PORT, self._serve, host=world.client)

    def arguments_of(self, program):
        """Of its latest run."""
        return [arguments for name, arguments in self.runs if name == program][-1]

    def crash(self, program):
        """Kills the Linux program behind a stand-in."""
        self._children[program].kill()

    def freeze(self, program, *starters):
        """Stops the Linux program behind a stand-in, the stand-in and the programs that started it, as a program that
        hangs would be: none answers or ends until the helper terminates it."""
        windows_ids = [pid for name in (program, *starters) for pid in self._wine.process_ids(name)]
        for pid in [self._children[program].pid, *windows_ids]:
            os.kill(pid, signal.SIGSTOP)

    def winhttp_proxy(self):
        return self._wine.run("netsh", "winhttp", "show", "proxy", check=True).stdout.strip()

    def start_firewall(self):
        self._wine.run("net", "start", FIREWALL_SERVICE, check=True)

    def stop_firewall(self):
        """As while it still starts at boot, or while it is disabled: netsh then fails every firewall command."""
        self._wine.run("net", "stop", FIREWALL_SERVICE, check=True)

    def firewall_rules(self):
        """As the netsh stand-in keeps them: each a dictionary of netsh's words."""
        stored = registry.read(self._wine, FIREWALL_RULES) or {}
        return [dict(word.split("=", 1) for word in rule.split("|")) for rule in stored.values()]

    def _install_firewall_service(self):
        """Wine has none."""
        if self._wine.run("sc", "query", FIREWALL_SERVICE).returncode != 0:
            program = self._wine.install("mpssvc.exe", folder=self._wine.drive_c / "windows/system32")
            self._wine.run("sc", "create", FIREWALL_SERVICE, "binpath=", program, check=True)
        self.start_firewall()

    def _serve(self, connection):
        connection.settimeout(None)
        request = b""
        while not request.endswith(b"\0\n") and (more := connection.recv(65536)):
            request += more
        path, *arguments = request.decode().split("\0")[:-1]
        program = re.split(r"[\\/]", path)[-1]
        if arguments[:2] == ["api", "statsquery"]:
            code = self._query_statistics(connection, arguments[2])
        else:
            self.runs.append((program, arguments))
            command = {OPENVPN: self._openvpn, XRAY: self._xray, TUN2PROXY: self._tun2proxy}[program](arguments)
            code = self._relay(connection, program, command)
        connection.sendall(bytes([0, code % 256]))

    def _relay(self, connection, program, command):
        with subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              cwd=ROOT / "tests") as child:
            self._children[program] = child
            in_background(_kill_when_closed, child, connection.dup())
            for line in child.stdout:
                if program == XRAY and (access := _XRAY_ACCESS.match(line)):
                    self._write_access_line(access)
                else:
                    connection.sendall(line.replace(b"\0", b""))
        return child.returncode

    def _openvpn(self, arguments):
        """On the device of the adapter that tunshim has just made, which the stand-ins show as Windows would."""
        assert arguments[-2:] == ["--windows-driver", "wintun"]
        device = max((self._wine.drive_c / "wintun adapters").iterdir(), key=lambda file: file.stat().st_mtime_ns).name
        return ["openvpn", *map(self._unix, arguments[:-2]), "--disable-dco", "--dev", device, "--dev-type", "tun"]

    def _xray(self, arguments):
        assert arguments[:2] == ["run", "-c"]
        configuration = json.loads(self._wine.unix_path(arguments[2]).read_text())
        configuration["log"] = {name: self._unix(value) for name, value in configuration["log"].items()}
        # v2ray writes its access lines to standard output, to come back in the form Xray gives them.
        self._xray_access_log = configuration["log"].pop("access", None)
        configuration["log"]["access"] = ""
        (path := self._world.folder / "xray.json").write_text(json.dumps(configuration))
        return ["v2ray", "-config", path]

    def _write_access_line(self, access):
        """Xray names the source "from" its address, where v2ray gives the address alone."""
        if self._xray_access_log:
            with open(self._xray_access_log, "ab") as log:
                log.write(access[1] + b"from " + access[2])

    def _tun2proxy(self, arguments):
        rig_options = ["--take-defaults"] if self.tun2proxy_takes_defaults else []
        return [sys.executable, "-m", "rig.tun2proxy", *arguments, *rig_options]

    def _query_statistics(self, connection, server):
        """v2ray answers in protobuf's text form, Xray in JSON."""
        result = self._world.client.run("v2ctl", "api", server, "StatsService.QueryStats", "", check=False)
        counters = re.findall(r'name:\s*"([^"]*)"(?:\s*value:\s*(\d+))?', result.stdout)
        stat = [{"name": name, **({"value": value} if value else {})} for name, value in counters]
        connection.sendall(json.dumps({"stat": stat}, indent=4).encode())
        return result.returncode

    def _unix(self, word):
        return str(self._wine.unix_path(word)) if re.match(r"[A-Za-z]:[\\/]", word) else word


def _kill_when_closed(child, connection):
    with connection, contextlib.suppress(OSError):
        connection.recv(1)
    child.kill()
