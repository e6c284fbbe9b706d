"""Runs a command cut off from the machine's network, so that nothing it starts can reach out or outlive it."""

import os
import subprocess

from .shell import CACHE, ROOT


def run_python(*arguments):
    """Runs Debian's Python with the rig on its path and returns its exit code."""
    as_root = [] if os.geteuid() == 0 else ["--user", "--map-root-user"]
    unshare = ["unshare", *as_root, "--net", "--mount", "--pid", "--fork", "--kill-child", "--mount-proc"]
    environment = {name: value for name, value in os.environ.items() if not name.lower().endswith("_proxy")}
    environment.update(VELQUIN_SANDBOX="1", VELQUIN_CACHE=str(CACHE), PYTHONPATH=f"{ROOT}/tests:{ROOT}/scripts",
                       PATH="/usr/sbin:/usr/bin:/sbin:/bin")
    return subprocess.run([*unshare, "sh", ROOT / "tests/rig/sandbox.sh", "/usr/bin/python3", *arguments],
                          env=environment).returncode
