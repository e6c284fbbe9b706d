"""Folders, progress lines and child processes, as every word of ./dev uses them."""

import contextlib
import fcntl
import os
import shlex
import subprocess
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = ROOT / "build"
CACHE = Path(os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache") / "velquin"
JOBS = int(os.environ.get("VELQUIN_JOBS") or len(os.sched_getaffinity(0)))


class Failure(Exception):
    """Ends ./dev with a message instead of a traceback."""


def say(text):
    print(f"==> {text}", flush=True)


def run(command, **options):
    """Runs a command in view of the user."""
    command = [str(word) for word in command]
    if subprocess.run(command, **options).returncode != 0:
        raise Failure(f"this command failed: {shlex.join(command)}")


def run_logged(title, script, log, **options):
    """Runs a long shell script into a log file, with a sign of life twice a minute."""
    say(title)
    started = time.monotonic()
    with open(log, "w") as output:
        child = subprocess.Popen(["sh", "-exc", script], stdout=output, stderr=output, **options)
        while True:
            try:
                child.wait(30)
                break
            except subprocess.TimeoutExpired:
                print(f"    {title}: {time.monotonic() - started:.0f} s", flush=True)
    if child.returncode != 0:
        tail = "\n".join(Path(log).read_text(errors="replace").splitlines()[-30:])
        raise Failure(f"{title} failed; the end of {log}:\n{tail}")


@contextlib.contextmanager
def cache_lock(name):
    """Keeps other checkouts from filling the same part of the cache at the same time."""
    CACHE.mkdir(parents=True, exist_ok=True)
    with open(CACHE / f"{name}.lock", "w") as lock:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            say(f"Waiting for another ./dev that holds the {name} lock")
            fcntl.flock(lock, fcntl.LOCK_EX)
        yield
