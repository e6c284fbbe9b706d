"""The notices file of a package: every library and data set in the programs, with its version and licence."""

import subprocess
from pathlib import Path

from .shell import BUILD

# Built from source, by the names of cmake/dependencies.toml.
BUILT = {
    "c-ares": "MIT",
    "curl": "curl",
    "libevent": "BSD-3-Clause",
    "libsodium": "ISC",
    "openssl": "Apache-2.0",
    "pcre2": "BSD-3-Clause",
}

# Taken from Debian's binary packages: name, licence, package.
PACKAGED = [
    ("zlib", "Zlib", "libz-mingw-w64-dev"),
    ("JSON for Modern C++", "MIT", "nlohmann-json3-dev"),
    ("MinGW-w64 runtime", "ZPL-2.1 and others", "mingw-w64-common"),
    ("GCC runtime", "GPL-3.0 with the GCC Runtime Library Exception", "gcc-mingw-w64-base"),
    ("Mozilla's CA certificates", "MPL-2.0", "ca-certificates"),
    ("Address blocks of the IPFire Location database", "CC-BY-SA-4.0", "tor-geoipdb"),
]


def notices():
    built = BUILD / "dependencies"
    entries = [(name, (built / "versions" / name).read_text().strip(), licence, built / "licences" / name)
               for name, licence in BUILT.items()]
    entries += [(name, _version(package), licence, Path("/usr/share/doc", package, "copyright"))
                for name, licence, package in PACKAGED]
    summary = "".join(f"  {name} {version}: {licence}\n" for name, version, licence, _ in entries)
    texts = "".join(f"\n\n{'=' * 78}\n{name}\n{'=' * 78}\n\n{text.read_text()}" for name, _, _, text in entries)
    return f"Velquin contains the following work of others.\n\n{summary}{texts}"


def _version(package):
    return subprocess.run(["dpkg-query", "--show", "--showformat=${Version}", package], capture_output=True, text=True,
                          check=True).stdout
