"""The promises of the rig that every other test relies on."""

import errno
import socket

import pytest

from rig import World


def test_a_world_reaches_its_own_internet_and_nothing_else(world):
    world.add_name("www.example", "203.0.113.10")
    with world.internet.entered():
        listener = socket.create_server(("203.0.113.10", 80))
    with listener:
        socket.create_connection(("www.example", 80), timeout=10).close()

    # The cable between the two hosts is the only one, and the far end has no route onwards.
    for host, cable in ((world.client, "eth0"), (world.internet, "lan0")):
        with host.entered():
            assert {name for _, name in socket.if_nameindex()} == {"lo", cable}
    with world.internet.entered(), pytest.raises(OSError) as refusal:
        socket.create_connection(("198.51.100.1", 80), timeout=10)
    assert refusal.value.errno == errno.ENETUNREACH


def test_nothing_outlives_its_world():
    with World() as world:
        program = world.wine.spawn("notepad")
        assert "10." in world.wine.run("cmd", "/c", "ver").stdout
    assert program.poll() is not None
    assert not world.folder.exists()
