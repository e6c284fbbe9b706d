"""Real proxy servers on a world's internet. Each knows its URI in drovel's configuration, and shows its own log."""

import base64
import dataclasses
import hashlib
import urllib.parse

from .host import Process
from .waiting import wait_for_port

CIPHERS = ["chacha20-ietf-poly1305", "aes-256-gcm"]
USERNAME = "traveller"
PASSWORD = "correct-horse-battery"


@dataclasses.dataclass
class Peer:
    address: str
    port: int
    uri: str
    process: Process  # the one that logs the requests

    def log(self):
        return self.process.output()


def shadowsocks_server(world, address="203.0.113.20", port=8388, cipher=CIPHERS[0], password=PASSWORD, verbose=True,
                       own_exit=False, no_delay=False):
    """ss-server, for TCP and UDP. With `own_exit` what it fetches comes from its `address`, which then must be of the
    family of every destination. `no_delay` has it send what it has at once, without Nagle's algorithm."""
    world.internet.add_address(address)
    process = world.internet.spawn("ss-server", "-s", address, "-p", port, "-m", cipher, "-k", password, "-u",
                                   *["-v"] * verbose, *["-b", address] * own_exit, *["--no-delay"] * no_delay,
                                   port=port)
    with world.internet.entered():
        wait_for_port(port, "udp")
    return Peer(address, port, f"shadowsocks://{cipher}:{password}@{address}:{port}/", process)


def http_proxy(world, address="203.0.113.21", port=3128, credentials=(USERNAME, PASSWORD), exit_address=None):
    """tinyproxy, with Basic authentication unless `credentials` is None. What it fetches comes from `exit_address`,
    when given."""
    world.internet.add_address(address)
    lines = [f"Port {port}", f"Listen {address}", "Timeout 600", "MaxClients 200", "LogLevel Connect"]
    lines += [f"Bind {exit_address}"] if exit_address else []
    lines += ["BasicAuth {} {}".format(*credentials)] if credentials else []
    process = world.internet.spawn("tinyproxy", "-d", "-c", _write(world, f"tinyproxy-{port}.conf", lines), port=port)
    return Peer(address, port, f"http://{_user(credentials)}{address}:{port}/", process)


def sirrow_server(world, authority, name="sirrow.example", address="203.0.113.22", port=443,
                  credentials=(USERNAME, PASSWORD), identity=None, own_exit=False):
    """An HTTPS proxy: stunnel before tinyproxy. Its URI trusts `authority`; more options may follow after "&".
    With `own_exit` what it fetches comes from its `address`, which then must be of the family of every destination."""
    world.add_name(name, address)
    proxy = http_proxy(world, "127.0.0.1", 20000 + port, credentials, exit_address=address if own_exit else None)
    identity = identity or authority.server(name)
    lines = ["foreground = yes", "pid =", "syslog = no", "[sirrow]", f"accept = {address}:{port}",
             f"connect = 127.0.0.1:{proxy.port}", f"cert = {identity.combined}"]
    world.internet.spawn("stunnel4", _write(world, f"stunnel-{port}.conf", lines), port=port)
    uri = f"https://{_user(credentials)}{address}:{port}/?sni_hostname={name}&embedded_cert={embedded(authority)}"
    return Peer(address, port, uri, proxy.process)


def embedded(authority):
    """The value of the option embedded_cert."""
    return urllib.parse.quote(base64.b64encode(authority.certificate.read_bytes()), safe="")


def socks_server(world, address="203.0.113.23", port=1080):
    """dante, for TCP and UDP."""
    world.internet.add_address(address)
    lines = ["logoutput: stderr", f"internal: {address} port = {port}", f"external: {address}", "clientmethod: none",
             "socksmethod: none", "client pass { from: 0/0 to: 0/0 }", "socks pass { from: 0/0 to: 0/0 log: connect }"]
    process = world.internet.spawn("danted", "-f", _write(world, "danted.conf", lines), "-p",
                                   world.folder / "danted.pid",
                                   port=port)
    return Peer(address, port, f"socks5://{address}:{port}/", process)


def digest_proxy(world, address="203.0.113.24", port=3129, realm="Velquin, tested"):
    """Squid, which accepts only Digest authentication."""
    world.internet.add_address(address)
    secret = hashlib.md5(f"{USERNAME}:{realm}:{PASSWORD}".encode()).hexdigest()
    users = _write(world, "squid-users", [f"{USERNAME}:{realm}:{secret}"])
    lines = [f"http_port {address}:{port}", f"auth_param digest program /usr/lib/squid/digest_file_auth -c {users}",
             f"auth_param digest realm {realm}", "acl known proxy_auth REQUIRED", "http_access allow known",
             "http_access deny all", "cache deny all", "cache_log /dev/null", "access_log none", "pid_filename none",
             "pinger_enable off", "visible_hostname squid", "max_filedescriptors 1024", "cache_mem 0"]
    process = world.internet.spawn("squid", "-N", "-d1", "-n", f"world{abs(hash(world.folder))}", "-f",
                                   _write(world, "squid.conf", lines), port=port)
    return Peer(address, port, f"http://{USERNAME}:{PASSWORD}@{address}:{port}/", process)


def _user(credentials):
    return "{}:{}@".format(*credentials) if credentials else ""


def _write(world, name, lines):
    path = world.folder / name
    path.write_text("\n".join(lines) + "\n")
    return path
