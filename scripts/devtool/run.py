"""./dev run: the product in a test world, on the user's display or, without one, on a virtual one."""

import contextlib
import os
import re
import subprocess
import tempfile
from pathlib import Path

from . import sandbox
from .build import add_verbose_option, build, prepare
from .shell import Failure

DISPLAY_SOCKETS = Path("/tmp/.X11-unix")
FIRST_DISPLAY_PORT = 6000


def add_words(words):
    parser = words.add_parser("run", help="build the programs into build/windows/bin and open Velquin in a private "
                                          "network with a provider and VPN servers (without a display it connects "
                                          "by itself and saves a screenshot as build/velquin.png)")
    parser.add_argument("--no-build", action="store_true", help="use the programs as they are")
    add_verbose_option(parser)
    parser.set_defaults(action=_run)


def _run(arguments):
    prepare("test")
    if not arguments.no_build:
        build("windows", "all", "test_programs", verbose=arguments.verbose)
    if not os.environ.get("DISPLAY"):
        return sandbox.run_python("-m", "rig.demo")
    with _display_socket(os.environ["DISPLAY"]) as socket:
        return sandbox.run_python("-m", "rig.demo", socket)


@contextlib.contextmanager
def _display_socket(display):
    """A socket file that leads to the display. The sandbox has its own network, so nothing else reaches out of it."""
    parts = re.fullmatch(r"(.*):(\d+)(\.\d+)?", display)
    if not parts:
        raise Failure(f"cannot make sense of DISPLAY={display}; unset it to run on a virtual display")
    host, number = parts[1], int(parts[2])
    is_local, usual = host in ("", "unix"), DISPLAY_SOCKETS / f"X{number}"
    if is_local and usual.exists():
        yield usual
        return
    target = f"ABSTRACT-CONNECT:{usual}" if is_local else f"TCP:{host}:{FIRST_DISPLAY_PORT + number},nodelay"
    with tempfile.TemporaryDirectory() as folder:
        socket = Path(folder, usual.name)
        with subprocess.Popen(["socat", f"UNIX-LISTEN:{socket},fork", target]) as relay:
            try:
                yield socket
            finally:
                relay.terminate()
