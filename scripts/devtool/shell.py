"""Folders, progress lines and child processes, as every word of ./dev uses them."""

import contextlib
import fcntl
import os
import re
import shlex
import shutil
import subprocess
import sys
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


NINJA_STEP = re.compile(r"\[(\d+)/(\d+)\] ")
LOG_MARKS = 4  # progress lines in a log: at each quarter of the steps


def run_ninja(command, title, verbose=False):
    """Runs ninja with its progress on one line that changes in place, or in a few lines when the output is not a
    terminal. Everything else that it prints, warnings and errors, is shown in full; `verbose` shows it all as is."""
    if verbose:
        return run(command)
    command = [str(word) for word in command]
    progress = Progress(title, sys.stdout)
    with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace",
                          env={**os.environ, "NINJA_STATUS": "[%f/%t] "}) as child:
        for line in child.stdout:
            progress.take(line.rstrip("\n"))
    progress.end()
    if child.returncode != 0:
        raise Failure(f"this command failed: {shlex.join(command)}")


class Progress:
    """Ninja's lines, its step lines folded into one."""

    def __init__(self, title, output):
        self._title, self._output = title, output
        self._in_place = output.isatty()
        self._marks_shown = 0
        self._total = None  # of the steps that the marks count; ninja starts a new count after it has run CMake
        self._pending = ""  # the step line on screen, which other output must not run into

    def take(self, line):
        step = NINJA_STEP.match(line)
        if step:
            self._step(int(step[1]), int(step[2]), line[step.end():])
        elif not line.startswith("ninja: Entering directory"):
            self._clear()
            print(line, file=self._output, flush=True)

    def end(self):
        if self._pending:
            print(file=self._output, flush=True)
            self._pending = ""

    def _step(self, done, total, what):
        text = f"    {self._title}: {done}/{total} {what}"
        if self._in_place:
            width = shutil.get_terminal_size().columns - 1
            self._output.write("\r\x1b[K" + text[:width])
            self._output.flush()
            self._pending = text
            return
        if total != self._total:
            self._total, self._marks_shown = total, 0
        if done * LOG_MARKS >= total * (self._marks_shown + 1) or done == total:
            self._marks_shown = done * LOG_MARKS // total
            print(f"    {self._title}: {done}/{total} steps", file=self._output, flush=True)

    def _clear(self):
        if self._pending:
            self._output.write("\r\x1b[K")
            self._pending = ""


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
