"""Reads and writes the registry of a world's Windows. Texts are REG_SZ and numbers REG_DWORD."""

import re
import tempfile
from pathlib import Path

_TEXT = r'"((?:[^"\\]|\\.)*)"'
_VALUE = re.compile(rf"^{_TEXT}=(?:{_TEXT}|dword:(\w+))$", re.MULTILINE)


def write(wine, keys):
    """`keys` maps full key paths, such as HKEY_CURRENT_USER\\Software, to their values by name."""
    lines = ["Windows Registry Editor Version 5.00"]
    for key, values in keys.items():
        lines += ["", f"[{key}]"]
        lines += [f"{_quote(name)}={_quote(value) if isinstance(value, str) else f'dword:{value:08x}'}"
                  for name, value in values.items()]
    with tempfile.NamedTemporaryFile(dir=wine.drive_c, suffix=".reg") as file:
        Path(file.name).write_text("\n".join(lines) + "\n", encoding="utf-16")
        wine.run("reg", "import", Path(file.name), check=True)


def read(wine, key):
    """The key's own texts and numbers by name, or None when there is no such key."""
    with tempfile.TemporaryDirectory(dir=wine.drive_c) as folder:
        exported = Path(folder, "key.reg")
        if wine.run("reg", "export", key, exported).returncode != 0:
            return None
        section = exported.read_text(encoding="utf-16").split("\n\n")[1]
    return {_unquote(name): int(number, 16) if number else _unquote(text)
            for name, text, number in _VALUE.findall(section)}


def _quote(text):
    return '"' + re.sub(r'[\\"]', r"\\\g<0>", text) + '"'


def _unquote(text):
    return re.sub(r"\\(.)", r"\1", text)
