"""The Wine prefix that every world starts from, made once and kept in the cache."""

import fcntl
import hashlib
import os
import platform
import shutil
import subprocess
from pathlib import Path

WINE = "/usr/lib/wine/wine64"

# Debian's wine64 has no preloader, and the kernel places the heap of that program anywhere in the gigabyte past it,
# now and then on the page at 0x7ffe0000 that Wine needs for the shared user data. The program then ends as it starts,
# with exit code 1 and no output. Without address randomization the heap stays next to the program.
RUN_WINE = ["setarch", platform.machine(), "--addr-no-randomize", WINE]
WINESERVER = "/usr/lib/wine/wineserver64"

# Debian's Wine does not find this by itself, and would show a "6" for the arrow of a split button.
ARROW_FONT = Path("/usr/share/wine/fonts/marlett.ttf")

# Wine would offer to download Mono and Gecko, and put menu entries on the developer's desktop.
UNWANTED_DLLS = "mscoree,mshtml,winemenubuilder.exe="

# Liberation Sans has the widths that Windows' dialog fonts lead the layouts to expect.
# The overrides make a stand-in for a system DLL take effect just by lying in the program's folder.
REGISTRY = r"""REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Segoe UI"="Liberation Sans"
"Consolas"="Liberation Mono"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"MS Shell Dlg"="Liberation Sans"
"MS Shell Dlg 2"="Liberation Sans"
"Tahoma"="Liberation Sans"

[HKEY_CURRENT_USER\Software\Wine\DllOverrides]
"iphlpapi"="native,builtin"
"mapi32"="native,builtin"
"wininet"="native,builtin"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
"""

# Every world boots Wine, and these only add to that time. 4 means "disabled".
UNUSED_SERVICES = ("Eventlog", "PlugPlay")
REGISTRY += "".join(f'\n[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\{name}]\n"Start"=dword:00000004\n'
                    for name in UNUSED_SERVICES)


# Wine's own messages stay out of the output that tests compare, but for the errors of its memory set-up, after which
# a program ends at its start with exit code 1 ("failed to map the shared user data: c0000018").
WINE_MESSAGES = "-all,err+virtual"


def environment(prefix):
    """The same for every developer, so that the template suits them all."""
    return {"PATH": os.environ["PATH"], "HOME": str(prefix / "home"), "USER": "root", "LANG": "C.UTF-8",
            "WINEPREFIX": str(prefix), "WINESERVER": WINESERVER, "WINEDLLOVERRIDES": UNWANTED_DLLS,
            "WINEDEBUG": os.environ.get("WINEDEBUG", WINE_MESSAGES), "TMPDIR": "/mnt"}


def template():
    key = hashlib.sha256(Path(WINESERVER).read_bytes() + REGISTRY.encode() + ARROW_FONT.read_bytes()).hexdigest()[:12]
    prefix = Path(os.environ["VELQUIN_CACHE"]) / f"wine-{key}"
    with open(prefix.with_suffix(".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not (prefix / "complete").exists():
            _create(prefix)
    return prefix


def _create(prefix):
    shutil.rmtree(prefix, ignore_errors=True)
    (prefix / "home").mkdir(parents=True)
    (prefix / "template.reg").write_text(REGISTRY)
    for command in ([*RUN_WINE, "wineboot", "--init"], [*RUN_WINE, "winecfg", "-v", "win10"],
                    [*RUN_WINE, "regedit", "/s", "template.reg"], [WINESERVER, "--wait"]):
        subprocess.run(command, env=environment(prefix), cwd=prefix, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    shutil.copy(ARROW_FONT, prefix / "drive_c/windows/Fonts")
    (prefix / ".update-timestamp").write_text("disable\n")
    (prefix / "wineserver").unlink(missing_ok=True)  # names the socket's folder, which each world needs for itself
    (prefix / "complete").touch()
