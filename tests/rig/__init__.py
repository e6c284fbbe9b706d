"""The test rig: worlds with their own network, Wine prefix and display, and the peers that live in them."""

from .paths import BUILD, ROOT, built
from .waiting import wait_for, wait_for_port
from .world import World

__all__ = ["BUILD", "ROOT", "World", "built", "wait_for", "wait_for_port"]
