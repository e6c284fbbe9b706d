"""Installs the Debian packages listed in scripts/packages/ that the machine lacks."""

import contextlib
import os
import shutil
import subprocess
from pathlib import Path

from .shell import ROOT, Failure, cache_lock, run, say

AS_ROOT = [] if os.geteuid() == 0 else ["sudo"]
SERVICE_POLICY = Path("/usr/sbin/policy-rc.d")


def ensure(*groups):
    wanted = [name for group in groups for name in _listed(group)]
    if not _missing(wanted):
        return
    with cache_lock("packages"):
        if missing := _missing(wanted):
            _install(missing)


def _listed(group):
    lines = (ROOT / "scripts/packages" / f"{group}.txt").read_text().splitlines()
    return [line for line in lines if line and not line.startswith("#")]


def _missing(names):
    if not shutil.which("dpkg-query"):
        raise Failure("./dev needs Debian 12: this machine has no dpkg")
    query = ["dpkg-query", "--show", "--showformat=${db:Status-Status} ${Package}\n", *names]
    states = subprocess.run(query, capture_output=True, text=True).stdout.splitlines()
    return [name for name in names if f"installed {name}" not in states]


def _install(names):
    say(f"Installing {' '.join(names)}")
    apt = [*AS_ROOT, "env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-q", "-o", "Acquire::Retries=3"]
    # An unrelated source may be unreachable; the installation tells whether that matters.
    subprocess.run([*apt, "update"])
    with _services_held():
        run([*apt, "install", "-y", "--no-install-recommends", *names])


@contextlib.contextmanager
def _services_held():
    """The test peers are servers, which must not start on the developer's machine when installed."""
    if SERVICE_POLICY.exists():
        yield
        return
    run([*AS_ROOT, "sh", "-c", f"printf '#!/bin/sh\\nexit 101\\n' >{SERVICE_POLICY}; chmod +x {SERVICE_POLICY}"])
    try:
        yield
    finally:
        run([*AS_ROOT, "rm", SERVICE_POLICY])
