"""The helper, installed and running as a service of a world's Windows."""

import time

from .dns_settings import install_dns_client
from .helper_pipe import Command, Event, HelperPipe, Status
from .ip_helper import install_ip_helper
from .paths import built
from .waiting import wait_for

PROGRAM = "lumrelhelper.exe"
SERVICE = "LumrelHelper"


def sign(world, program, identity, destination):
    """Puts a signed copy of a built program at `destination`. Only a signed service checks its clients."""
    destination.parent.mkdir(exist_ok=True)
    destination.unlink(missing_ok=True)
    world.client.run("osslsigncode", "sign", "-certs", identity.certificate, "-key", identity.key, "-h", "sha256",
                     "-in", built(program), "-out", destination)
    return destination


def signed_service(world, wine, authority):
    """A running service, a signed client in its folder, and a session of that client that owns the library."""
    ours = authority.code_signing()
    helper = HelperService(wine)
    sign(world, PROGRAM, ours, helper.program)
    trusted = sign(world, "pipe_relay.exe", ours, wine.program_folder / "trusted.exe")
    return helper, trusted, helper.start().claim(trusted)


class HelperService:
    """Puts the program, or a test's build of it, into the product's folder. `start` registers and starts it."""

    def __init__(self, wine, program=PROGRAM):
        self.wine = wine
        self.program = wine.install(program, rename=PROGRAM)
        install_ip_helper(wine)
        install_dns_client(wine)
        self.log_file = wine.temp / "helper.log"
        self.tmp_dir = wine.temp / "work/config"
        self.tmp_dir.mkdir(parents=True, exist_ok=True)
        self._registered = False

    def run(self, word, check=False):
        """Runs one of the program's command words."""
        return self.wine.run(self.program, word, check=check)

    def register(self):
        """Leaves the service stopped."""
        if not self._registered:
            self._registered = bool(self.run("install", check=True))

    def start(self):
        """Returns when the start has been ordered; `connect` waits for the pipe."""
        self.register()
        # After a kill, Windows needs a moment to see that the service has gone.
        wait_for(lambda: self.wine.run("net", "start", SERVICE).returncode == 0, "the service to start")
        return self

    def kill(self):
        """Ends the service as a crash would."""
        self.wine.kill(PROGRAM)

    def connect(self, program=None, patience=None):
        return HelperPipe(self.wine, program, patience)

    def fresh_sessions_served(self, program, count, patience):
        """Of `count` fresh sessions, each opened with the GUI's `patience` in seconds, those answered VERSION and
        GET_OWNER within it."""
        served = 0
        for _ in range(count):
            try:
                client = self.connect(program, patience)
            except ConnectionError:
                continue
            asking = time.monotonic()
            answered = client.status(Command.VERSION) == client.status(Command.GET_OWNER) == Status.OK
            served += answered and time.monotonic() - asking < patience
            client.close()
        return served

    def claim(self, program=None):
        """A new client that owns the library, which logs verbosely to `log_file` and works in `tmp_dir`."""
        client = self.connect(program)
        while (status := client.status(Command.SET_LOG_PATH, self.log_file)) == Status.RESETTING:
            client.wait_for_event(Event.RESET_END)
        assert status == Status.OK
        client.ok(Command.SET_LOG_LEVEL, 2)
        client.ok(Command.SET_TMP_DIR, self.tmp_dir)
        return client

    def log(self):
        return self.log_file.read_text(errors="replace")

    def wait_for_log(self, text, count=1):
        wait_for(lambda: self.log().count(text) >= count, f"'{text}' in the helper's log")
