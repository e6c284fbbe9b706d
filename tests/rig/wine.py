"""Windows for a test world: a Wine prefix of its own, a display, and the means to run programs there."""

import contextlib
import os
import shutil
import signal
import subprocess
import tempfile
from pathlib import Path

from . import wine_template
from .paths import built
from .waiting import wait_for
from .wine_template import RUN_WINE, WINESERVER

SCREEN = "1600x1200x24"
PROGRAM_FOLDER = "Program Files/Velquin"

# Displays of one number compile their keymaps into one file, and those that start together would lose it to each other.
WITH_OWN_KEYMAP_FOLDER = ["unshare", "--mount", "sh", "-c", 'mount -t tmpfs keymaps /var/lib/xkb && exec "$@"', "sh"]

MAKE_SHORTCUT = """
var link = new ActiveXObject("WScript.Shell").CreateShortcut(WScript.Arguments(0));
link.TargetPath = WScript.Arguments(1);
link.Save();
"""


class Wine:
    """`display` holds the environment variables of a display to use in place of a virtual one."""

    def __init__(self, host, folder, display=None, screen=SCREEN):
        self.host = host
        self.prefix = folder / "prefix"
        self.drive_c = self.prefix / "drive_c"
        self.program_folder = self.drive_c / PROGRAM_FOLDER
        self.app_data = self.drive_c / "users/root/AppData/Roaming"
        self.temp = self.drive_c / "users/root/Temp"
        self.environment = {**wine_template.environment(self.prefix), **(display or self._start_display(screen))}
        self._mount_prefix(folder)
        host.spawn(WINESERVER, "--persistent", env=self.environment).wait(60)
        # Wine's own services inherit the output of the first program, and would keep a pipe open.
        self.spawn("cmd", "/c", "exit").wait(120)

    def close(self):
        subprocess.run(["umount", "--lazy", self.prefix], check=True)

    def install(self, *names, folder=None, rename=None):
        """Copies built programs and stand-ins, by file name, into the program folder; returns the first."""
        folder = folder or self.program_folder
        folder.mkdir(parents=True, exist_ok=True)
        return [Path(shutil.copy(built(name), folder / (rename or name))) for name in names][0]

    def windows_path(self, path):
        path = Path(path)
        text = f"C:/{path.relative_to(self.drive_c)}" if path.is_relative_to(self.drive_c) else f"Z:{path}"
        return text.replace("/", "\\")

    def unix_path(self, windows_path):
        drive, rest = windows_path.replace("\\", "/").split(":/", 1)
        return (self.drive_c if drive.upper() == "C" else Path("/")) / rest

    def run(self, *command, check=False, env=None, **options):
        """Runs a Windows program to its end. Arguments that are Paths become Windows paths."""
        # Files instead of pipes, which a child that outlives the program would keep open.
        with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
            result = self.host.run(*RUN_WINE, *self._words(command), check=False, env=self._environment(env),
                                   capture_output=False, stdout=stdout, stderr=stderr,
                                   **{"cwd": self.drive_c, **options})
            result.stdout, result.stderr = (_contents(file, options.get("text", True)) for file in (stdout, stderr))
        assert not check or result.returncode == 0, f"{command} gave {result.returncode}: {result.stdout}{result.stderr}"
        return result

    def make_shortcut(self, shortcut, target):
        """Writes a .lnk file, both paths Paths in the prefix, as the shell of Windows does."""
        shortcut.parent.mkdir(parents=True, exist_ok=True)
        with tempfile.NamedTemporaryFile("w", dir=self.drive_c, suffix=".js") as script:
            script.write(MAKE_SHORTCUT)
            script.flush()
            self.run("wscript", "//nologo", Path(script.name), shortcut, target, check=True)

    def spawn(self, *command, env=None, **options):
        """Starts a Windows program in the background; see Host.spawn."""
        return self.host.spawn(*RUN_WINE, *self._words(command), env=self._environment(env),
                               **{"name": Path(command[0]).name, "cwd": self.drive_c, **options})

    def process_ids(self, file_name):
        """The Unix ids of this world's running programs with that file name."""
        found = []
        for pid in self.host.process_ids():
            with contextlib.suppress(OSError):
                program = Path(f"/proc/{pid}/cmdline").read_text(errors="replace").split("\0")[0]
                if program.replace("\\", "/").split("/")[-1].lower() == file_name.lower():
                    found.append(pid)
        return found

    def kill(self, *file_names):
        """Ends these programs as a crash or a power cut would. All are frozen before any dies, so that none of them
        sees another go and tidies up after it, however long the machine keeps this process waiting."""
        ids = [pid for name in file_names for pid in self.process_ids(name)]
        for pid in ids:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGSTOP)
        wait_for(lambda: all(map(_is_frozen, ids)), f"{', '.join(file_names)} to freeze", interval=0.01)
        for pid in ids:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)
        for name in file_names:
            self.wait_until_gone(name)

    def wait_until_gone(self, file_name, timeout=60):
        wait_for(lambda: not self.process_ids(file_name), f"the end of {file_name}", timeout)

    def screenshot(self, path, window="root"):
        self.host.run("import", "-window", window, path, env=self.environment)

    def save_evidence(self, destination):
        for folder in (self.app_data, self.temp):
            for log in folder.rglob("*.log"):
                with contextlib.suppress(OSError):
                    shutil.copy(log, destination)
        self.screenshot(destination / "screen.png")
        self._save_threads(destination / "threads.txt")

    def _save_threads(self, path):
        """Where each thread of each program waits, which tells a hang apart from slowness. Frames of our programs
        are offsets: `x86_64-w64-mingw32-addr2line -f -C -p -e build/windows/bin/PROGRAM ADDRESS` names them."""
        with contextlib.suppress(OSError, subprocess.TimeoutExpired):
            dump = self.run("winedbg", input="bt all\nquit\n", timeout=120)
            path.write_text(dump.stdout + dump.stderr)

    def _start_display(self, screen):
        # The display's socket is an abstract one, which belongs to the network namespace.
        display = self.host.spawn(*WITH_OWN_KEYMAP_FOLDER, "Xvfb", ":0", "-screen", "0", screen, "-nolisten", "unix",
                                  "-nolock", "-noreset", "-extension", "GLX", "-displayfd", "1", name="Xvfb")
        display.wait_for_output("0\n")
        return {"DISPLAY": ":0"}

    def _mount_prefix(self, folder):
        for name in ("prefix", "changes", "work"):
            (folder / name).mkdir(parents=True)
        layers = f"lowerdir={wine_template.template()},upperdir={folder}/changes,workdir={folder}/work"
        subprocess.run(["mount", "-t", "overlay", "overlay", "-o", layers, self.prefix], check=True)
        # Wine links Desktop, Documents and the like to the template's home, which all worlds would then share.
        for link in filter(Path.is_symlink, list((self.drive_c / "users/root").iterdir())):
            link.unlink()
            link.mkdir()

    def _words(self, command):
        return [self.windows_path(word) if isinstance(word, Path) else word for word in command]

    def _environment(self, extra):
        return {**self.environment, **(extra or {})}


def _is_frozen(pid):
    """Whether no thread of the process can run any more. A stop signal reaches the threads one by one."""
    with contextlib.suppress(FileNotFoundError):
        return all(_thread_state(task) in "TtZX" for task in Path(f"/proc/{pid}/task").iterdir())
    return True  # the process has gone


def _thread_state(task):
    try:
        return Path(task, "stat").read_text().rpartition(")")[2].split()[0]
    except FileNotFoundError:
        return "X"  # the thread has ended


def _contents(file, as_text):
    file.seek(0)
    return file.read().decode(errors="replace").replace("\r\n", "\n") if as_text else file.read()
