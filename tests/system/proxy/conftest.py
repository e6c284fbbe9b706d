"""One suite for both builds of drovel: the product under Wine, and the native one under the sanitizers."""

import pytest

from rig import peers
from rig.certificates import Authority
from rig.drovel import Drovel
from rig.servers import WebServer


@pytest.fixture(params=["sanitize", "windows"])
def drovel(world, request):
    program = Drovel(world, request.param)
    yield program
    if program.process:
        program.stop()


@pytest.fixture
def web(world):
    return WebServer(world, "www.example", "203.0.113.10")


@pytest.fixture
def authority(world):
    return Authority(world.folder)


@pytest.fixture
def upstream(world, request):
    """Starts a real upstream of the named kind; "direct" needs none."""
    def start(kind):
        if kind in peers.CIPHERS:
            return peers.shadowsocks_server(world, cipher=kind)
        if kind == "https":
            return peers.sirrow_server(world, request.getfixturevalue("authority"))
        starters = {"http": peers.http_proxy, "socks5": peers.socks_server, "digest": peers.digest_proxy}
        return "direct://" if kind == "direct" else starters[kind](world)

    return start


@pytest.fixture
def curl(world):
    def run(*arguments, check=True):
        return world.client.run("curl", "--silent", "--show-error", "--max-time", 100, *arguments, check=check,
                                text=False).stdout

    return run
