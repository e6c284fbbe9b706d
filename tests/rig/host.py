"""A host of a test world: one network namespace and the processes in it."""

import contextlib
import ctypes
import os
import signal
import subprocess
from pathlib import Path

from .waiting import wait_for, wait_for_port

CLONE_NEWNET = 0x40000000
OWN_NAMESPACE = "/proc/thread-self/ns/net"

_libc = ctypes.CDLL(None, use_errno=True)


class Process(subprocess.Popen):
    """A background process whose standard output and error go to the file `log`."""

    def __init__(self, command, log, **options):
        self.log = log
        with open(log, "ab") as output:
            super().__init__(command, **{"stdin": subprocess.DEVNULL, "stdout": output, "stderr": output, **options})

    def output(self):
        return self.log.read_text(errors="replace")

    def wait_for_output(self, text, timeout=60):
        wait_for(lambda: text in self.output(), f"'{text}' in {self.log.name}", timeout)

    def stop(self):
        self.kill()
        self.wait()


class Host:
    def __init__(self, name, logs):
        self.name = name
        self._logs = logs
        self._children = []
        with _namespace_restored():
            _check(_libc.unshare(CLONE_NEWNET))
            self._namespace = os.open(OWN_NAMESPACE, os.O_RDONLY)
        self.sysctl("ipv6/conf/default/accept_dad", 0)
        self.sysctl("ipv4/ping_group_range", "0 0")
        self.ip("link set lo up")

    @property
    def namespace_path(self):
        return f"/proc/{os.getpid()}/fd/{self._namespace}"

    @contextlib.contextmanager
    def entered(self):
        """Moves the calling thread here. Sockets, threads and processes made meanwhile stay here."""
        with _namespace_restored():
            _check(_libc.setns(self._namespace, CLONE_NEWNET))
            yield self

    def run(self, *command, check=True, timeout=120, **options):
        """Runs a command to its end; its output is captured, as text unless `text=False`."""
        options = {"capture_output": True, "text": True, **options}
        if "input" not in options:
            options.setdefault("stdin", subprocess.DEVNULL)
        with self.entered():
            result = subprocess.run([str(word) for word in command], timeout=timeout, **options)
        assert not check or result.returncode == 0, f"{command} gave {result.returncode}: {result.stderr}"
        return result

    def spawn(self, *command, name=None, port=None, **options):
        """Starts a background process and, given `port`, waits until it listens there."""
        log = self._logs / f"{self.name}-{len(self._children)}-{name or Path(command[0]).name}.log"
        with self.entered():
            self._children.append(child := Process([str(word) for word in command], log, **options))
            if port:
                wait_for_port(port)
        return child

    def ip(self, *commands):
        """Runs commands of iproute2, such as "route show", and returns their output."""
        return self.run("ip", "-batch", "-", input="\n".join(commands) + "\n").stdout

    def sysctl(self, name, value):
        with self.entered():
            Path("/proc/sys/net", name).write_text(str(value))

    def add_address(self, *addresses):
        """Makes this host answer for the addresses."""
        # Without nodad an IPv6 address cannot be bound until the kernel has got round to it.
        self.ip(*(f"address replace {address} dev lo" + " nodad" * (":" in address) for address in addresses))

    def link(self, device, other, other_device):
        """Joins two hosts with a cable."""
        self.ip(f"link add {device} type veth peer name {other_device} netns {other.namespace_path}",
                f"link set {device} up")
        other.ip(f"link set {other_device} up")

    def process_ids(self):
        """The living processes of this host, Wine's among them."""
        own = os.fstat(self._namespace).st_ino
        found = []
        for pid in (int(name) for name in os.listdir("/proc") if name.isdigit()):
            with contextlib.suppress(OSError):
                if pid != os.getpid() and os.stat(f"/proc/{pid}/ns/net").st_ino == own:
                    found.append(pid)
        return found

    def close(self):
        wait_for(self._kill_all, f"the end of every process on {self.name}")
        for child in self._children:
            child.stop()
        os.close(self._namespace)

    def _kill_all(self):
        living = self.process_ids()
        for pid in living:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)
        return not living


@contextlib.contextmanager
def _namespace_restored():
    previous = os.open(OWN_NAMESPACE, os.O_RDONLY)
    try:
        yield
    finally:
        _check(_libc.setns(previous, CLONE_NEWNET))
        os.close(previous)


def _check(result):
    if result != 0:
        raise OSError(ctypes.get_errno(), os.strerror(ctypes.get_errno()))
