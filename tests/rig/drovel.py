"""Runs drovel, in any of its builds, and speaks to it as its clients do."""

import ipaddress
import re
import socket
import struct
from pathlib import Path

from .paths import built
from .servers import PATIENCE, read_exactly, read_head
from .waiting import wait_for

PROXY_PORT = 16005
CONTROL_PORT = 16004
PROGRAM = "com.zembric.drovel.exe"


def service(*remotes, name="proxy", kind="probe", host="127.0.0.1", port=PROXY_PORT, lines=()):
    """The text of a service block; without remotes it connects directly."""
    remote_lines = [f"compound_remote_host = {getattr(remote, 'uri', remote)}" for remote in remotes or ["direct://"]]
    return block("service", name, f"local_host = {host}:{port}", f"in = {kind}", *remote_lines, *lines)


def https_service(identity, *lines, port=16006):
    """An HTTPS proxy that connects directly, with the blobs of its certificate."""
    return (block("blob", "key", *identity.key.read_text().splitlines())
            + block("blob", "chain", *identity.certificate.read_text().splitlines())
            + service(name="secure", kind="https", port=port, lines=[
                "https_hostname = localhost", "https_private_key = key", "https_cert_chain = chain", *lines]))


def block(keyword, name, *lines):
    return "\n".join([f"{keyword} {name} {{", *(f"\t{line}" for line in lines), "}", ""])


class Drovel:
    """`build` is a preset: windows runs under Wine, sanitize and native as they are."""

    def __init__(self, world, build):
        self.world = world
        self.is_windows = build == "windows"
        self.program = world.wine.install(PROGRAM) if self.is_windows else built("drovel", build)
        self.folder = world.folder / "drovel"
        self.www = self.folder / "www"
        self.www.mkdir(parents=True, exist_ok=True)
        self.log_file = world.logs / "drovel.log"
        self.process = None
        self._host = world.wine if self.is_windows else world.client

    def configure(self, *blocks):
        path = self.folder / "drovel.conf"
        path.write_text("".join(blocks))
        return path

    def run(self, *arguments, **options):
        """To its end."""
        return self._host.run(self.program, *arguments, check=False, **options)

    def spawn(self, *arguments, **options):
        self.process = self._host.spawn(self.program, *arguments, **options)
        return self.process

    def start(self, *blocks, options=("-vvv",), **spawn_options):
        """With a log file and the control port, as the helper service starts it."""
        self.log_file.unlink(missing_ok=True)
        self.spawn("-c", self.configure(*blocks), "-l", self.log_file, "-w", self.www, *options, **spawn_options)
        wait_for(lambda: "drovel started" in self.log() or self.process.poll() is not None, "drovel's start")
        assert self.process.poll() is None, self.log() + self.process.output()
        return self

    def stop(self):
        """Asks it to end, and demands a clean exit: no sanitizer finding, no record left over."""
        process, self.process = self.process, None
        if process.poll() is None:
            self.control("/term")
        assert process.wait(PATIENCE) == 0 and "mempool" not in process.output(), process.output()

    def path(self, path):
        """As the program names it."""
        return self.world.wine.windows_path(path) if self.is_windows else str(path)

    def log(self):
        return self.log_file.read_text(errors="replace") if self.log_file.exists() else ""

    def wait_for_log(self, text, count=1):
        wait_for(lambda: self.log().count(text) >= count, f"'{text}' in drovel's log")

    def control(self, path, *headers, address="127.0.0.1"):
        """The head's lines and the body of a reply from the control port."""
        with ask_control(path, *headers, address=address) as connection:
            return read_reply(connection)

    def active_sessions(self):
        return int(re.search(rb"Currently active requests: (\d+)", self.control("/reqs")[1])[1])

    def sessions_handled(self):
        """Every client connection and every datagram drovel has read makes one."""
        return int(re.search(rb"Total handled requests: (\d+)", self.control("/reqs")[1])[1])

    def wait_until_idle(self):
        wait_for(lambda: self.active_sessions() == 0, "the end of drovel's sessions")

    def process_id(self):
        return self.world.wine.process_ids(PROGRAM)[0] if self.is_windows else self.process.pid

    def resident_bytes(self):
        return int(re.search(r"VmRSS:\s*(\d+)", Path(f"/proc/{self.process_id()}/status").read_text())[1]) * 1024


def connect(port=PROXY_PORT, address="127.0.0.1"):
    connection = socket.create_connection((address, port), timeout=PATIENCE)
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return connection


def ask_control(path, *headers, address="127.0.0.1"):
    """The connection that has sent a request to the control port."""
    lines = [f"GET {path} HTTP/1.1", *(headers or ["host: drovel"]), "Connection: close", "", ""]
    connection = connect(CONTROL_PORT, address)
    connection.sendall("\r\n".join(lines).encode())
    return connection


def read_reply(connection):
    """The head's lines and the body."""
    head = read_head(connection)
    length = next(int(line.split(":")[1]) for line in [*head, ":0"] if re.match("Content-Length:|:", line))
    return head, read_exactly(connection, length)


def socks_address(host, port):
    try:
        packed = ipaddress.ip_address(host).packed
        return bytes([1 if len(packed) == 4 else 4]) + packed + struct.pack(">H", port)
    except ValueError:
        return bytes([3, len(host)]) + host.encode() + struct.pack(">H", port)


def read_socks_address(connection):
    kind = read_exactly(connection, 1)[0]
    host = read_exactly(connection, {1: 4, 4: 16}.get(kind) or read_exactly(connection, 1)[0])
    port, = struct.unpack(">H", read_exactly(connection, 2))
    return host.decode() if kind == 3 else str(ipaddress.ip_address(host)), port


class Association:
    """A SOCKS5 UDP association: its control connection, the relay's address and a socket that sends to it."""

    def __init__(self):
        self.control = connect()
        self.control.sendall(b"\5\1\0\5\3\0" + socks_address("0.0.0.0", 0))
        assert read_exactly(self.control, 5) == b"\5\0\5\0\0"
        self.relay = read_socks_address(self.control)
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.settimeout(PATIENCE)

    def send(self, host, port, data):
        self.socket.sendto(b"\0\0\0" + socks_address(host, port) + data, self.relay)

    def receive(self):
        return self.socket.recv(65536)


def socks5(host, port, first_bytes=b"", proxy_port=PROXY_PORT):
    """A connection through the proxy, which has reported success. `first_bytes` travel with the request."""
    connection = connect(proxy_port)
    connection.sendall(b"\5\1\0\5\1\0" + socks_address(host, port) + first_bytes)
    assert read_exactly(connection, 5) == b"\5\0\5\0\0"
    read_socks_address(connection)
    return connection


def exchange(request, port=PROXY_PORT):
    """All that comes back until the proxy closes or resets the connection."""
    with connect(port) as connection:
        connection.sendall(request)
        return read_until_closed(connection)


def read_until_closed(connection):
    received = b""
    try:
        while piece := connection.recv(65536):
            received += piece
    except ConnectionResetError:
        pass
    return received


def fetch(host, port=80, path="/", proxy_port=PROXY_PORT):
    """The body of a page, through SOCKS5; empty when the proxy hangs up."""
    with socks5(host, port, f"GET {path} HTTP/1.0\r\n\r\n".encode(), proxy_port) as connection:
        return read_until_closed(connection).partition(b"\r\n\r\n")[2]
