"""What Windows expects of every program file, and Wine would not miss."""

import re
import subprocess

import pytest

from rig import BUILD, ROOT

VERSION = re.search(r"project\(Velquin VERSION (\S+)", (ROOT / "CMakeLists.txt").read_text())[1]
WINDOWS_DLLS = set("""advapi32 bcrypt cfgmgr32 comctl32 comdlg32 crypt32 dbghelp gdi32 iphlpapi kernel32 msi msvcrt
    normaliz ole32 oleaut32 psapi rasapi32 rpcrt4 setupapi shell32 shlwapi user32 userenv uxtheme version wininet
    windowscodecs winhttp wintrust ws2_32 wtsapi32""".split())
PROGRAMS = [*sorted(BUILD.glob("windows/bin/*.exe")), BUILD / "windows32/bin/com.zembric.twinrun.exe"]


@pytest.mark.parametrize("program", PROGRAMS, ids=lambda path: f"{path.parents[1].name}-{path.name}")
def test_it_is_self_contained_hardened_and_versioned(program):
    headers = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", program], capture_output=True, text=True,
                             check=True).stdout
    assert {name.lower() for name in re.findall(r"DLL Name: (\S+)\.\w+", headers)} <= WINDOWS_DLLS
    assert "DYNAMIC_BASE" in headers and "NX_COMPAT" in headers
    assert ("pei-i386" if "windows32" in program.parts else "HIGH_ENTROPY_VA") in headers

    contents = program.read_bytes()
    assert b'<requestedExecutionLevel level="asInvoker"' in contents
    for text in ("040904e4", VERSION, program.name):
        assert text.encode("utf-16-le") in contents
