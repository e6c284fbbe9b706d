"""The provider's side: its account service, crash-report page and public-address pages.

    api = ApiServer.for_product(world)   # where an unmodified build looks for them
    api.servers = [api_catalog.server("berlin", api_catalog.shadowsocks(host, port, cipher, password))]
    ...                                  # sign in as USERNAME with PASSWORD
    api.script("info", Reply(500))       # the next INFO fails
"""

import collections
import contextlib
import hashlib
import re
import secrets
import time
import urllib.parse

from .certificates import Authority
from .paths import BUILD
from .scripted_http import HttpServer, Reply
from .settings_files import SettingsFiles
from .waiting import wait_for

USERNAME, PASSWORD = "alice", "correct-horse"
PROVIDER_IPV4, PROVIDER_IPV6 = "203.0.113.80", "2001:db8::80"
PROTOCOL_VERSION = "2017.07"
API_PATH = "/api/lumrel"


class ApiServer:
    """Its attributes may be changed at any time. `requests` lists all that it was asked."""

    def __init__(self):
        self.url = None
        self.passwords = {USERNAME: PASSWORD}
        self.servers = []
        self.alerts = []
        self.expiry_date = 4_102_444_800
        self.registration_url = "https://www.morvane.example/join"
        self.hello = {"actions": ["hello", "login", "refresh", "message", "info", "registrationurl", "logout"],
                      "identification": "morvane.example", "title": "Morvane", "contact": "support@morvane.example",
                      "authentication": {"hash": "sha256", "salt": "pepper"}}
        self.info = {"reachability": [80, 160, 320]}  # also for global_properties and global_secrets
        self.access_tokens, self.refresh_tokens = set(), set()  # the valid ones
        self.requests = []
        self.clock_offset = 0  # seconds by which the Date headers are ahead of the real time
        self._scripts = collections.defaultdict(collections.deque)
        self._overrides = {}
        self._listeners = []

    @classmethod
    def on_loopback(cls, world):
        """Plain HTTP on the client itself, at `url`."""
        api = cls()
        api.url = f"http://127.0.0.1:{api.listen(world, world.client, '127.0.0.1', 0)}{API_PATH}"
        return api

    @classmethod
    def for_product(cls, world, authority=None):
        """Over TLS at the build's own hosts. Call it before the product starts, which is made to trust it."""
        api = cls()
        api.authority = authority or Authority(world.folder)
        ipv6_host = urllib.parse.urlsplit(*build_setting("kPublicIpv6Url")).hostname
        ipv4_hosts = [*build_setting("kApiHosts"), *build_setting("kCrashReportHost"),
                      urllib.parse.urlsplit(*build_setting("kPublicIpv4Url")).hostname]
        identity = api.authority.server(*ipv4_hosts, ipv6_host)
        for hosts, address in ((ipv4_hosts, PROVIDER_IPV4), ([ipv6_host], PROVIDER_IPV6)):
            world.add_name(" ".join(hosts), address)
            api.listen(world, world.internet, address, 443, identity)
        api.url = f"https://{ipv4_hosts[0]}{API_PATH}"
        api.authority.trust_in(world.wine)
        SettingsFiles(world.wine).set_values(UseSystemCertificates=True)
        return api

    def listen(self, world, host, address, port, identity=None):
        """Answers there as well, with TLS when given an identity. Returns the port."""
        self._listeners.append(world.keep(contextlib.closing(HttpServer(host, address, port, self._answer, identity,
                                                                       lambda: time.time() + self.clock_offset))))
        return self._listeners[-1].port

    def go_down(self):
        for listener in self._listeners:
            listener.close()

    def script(self, action, *replies):
        """Answers the next requests for the action with these: each a Reply, Hang, Reset or a function of the Request.
        Beside the protocol's actions there are "crash" and, for any other page, "address"."""
        self._scripts[action].extend(replies)

    def override(self, action, reply):
        """The same for every request, until called with None."""
        self._overrides[action] = reply

    def received(self, action):
        return [request for request in self.requests if action_of(request) == action]

    def wait_for(self, action, count=1):
        """Returns that request for the action, counted from 1."""
        wait_for(lambda: len(self.received(action)) >= count, f"request {count} for {action}")
        return self.received(action)[count - 1]

    def usual_reply(self, request):
        action = action_of(request)
        if action in ("message", "info", "logout") and _bearer(request) not in self.access_tokens:
            return Reply(403, headers={"X-Status-Reason": "token expired"})
        return getattr(self, f"_{action}", lambda _: Reply(400))(request)

    def _answer(self, request):
        action = action_of(request)
        reply = self._scripts[action].popleft() if self._scripts[action] else self._overrides.get(action)
        self.requests.append(request)
        reply = reply or self.usual_reply
        return reply(request) if callable(reply) else reply

    def _hello(self, _):
        return envelope("hello", **self.hello)

    def _login(self, request):
        password = self.passwords.get(request.parameters.get("username"))
        accepted = password is not None and request.parameters.get("password") == self._digest(password)
        return self._issue_tokens("login", accepted)

    def _refresh(self, request):
        return self._issue_tokens("refresh", request.parameters.get("refresh_token") in self.refresh_tokens)

    def _message(self, request):
        unseen = [alert for alert in self.alerts if alert["id"] > int(request.parameters["last_id"])]
        return envelope("message", alerts=unseen, account={"expiry_date": self.expiry_date})

    def _info(self, request):
        wanted = request.parameters.get("serverid")
        servers = [server for server in self.servers if not wanted or server["id"] in wanted.split(",")]
        return envelope("info", info=servers, **self.info)

    def _registrationurl(self, _):
        return envelope("registrationurl", url=self.registration_url)

    def _logout(self, request):
        self.access_tokens.discard(_bearer(request))
        return envelope("logout")

    def _crash(self, _):
        return Reply()

    def _address(self, request):
        return Reply(body=request.client_address + "\n")

    def _digest(self, password):
        authentication = self.hello.get("authentication", {})
        salted, name = authentication.get("salt", "") + password, authentication.get("hash", "none")
        return salted if name == "none" else hashlib.new(name, salted.encode()).hexdigest()

    def _issue_tokens(self, action, accepted):
        if not accepted:
            return Reply(403, headers={"X-Status-Reason": "User forbidden"})
        access, refresh = (secrets.token_hex(12) + "+/=" for _ in range(2))
        self.access_tokens.add(access)
        self.refresh_tokens.add(refresh)
        return envelope(action, access_token=access, token_type="Bearer", refresh_token=refresh)


def envelope(action, **members):
    """A reply of the protocol."""
    return Reply(body={"protoversion": PROTOCOL_VERSION, "action": action, **members})


def action_of(request):
    return request.parameters.get("action", "crash" if request.path == "/ccr.php" else "address")


def build_setting(constant):
    """The texts of a constant of common/provider.h, as the product was built."""
    header = (BUILD / "windows/generated/common/provider.h").read_text()
    return re.findall(r'"(?:value\()?(.*?)(?:\)value)?"', re.search(rf"{constant}\[\] = (.*);", header)[1])


def _bearer(request):
    return request.headers.get("Authorization", "").removeprefix("Bearer ")
