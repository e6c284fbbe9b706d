"""Fetches Debian source packages through a private apt set-up derived from the machine's own."""

import functools
import re
import shutil
import subprocess

from .shell import Failure, say

# Debian 13 has the newer OpenSSL and curl.
NEWER_SUITES = {"bookworm": "trixie", "bookworm-security": "trixie-security"}


class DebianSources:
    def __init__(self, folder):
        self._folder = folder
        for name in ("parts", "lists/partial", "cache"):
            (folder / name).mkdir(parents=True, exist_ok=True)
        (folder / "parts/sources.list").write_text("".join(_source_lines()))
        say("Reading Debian's lists of source packages")
        self._apt("apt-get", "update")

    def unpack(self, package, version_prefixes, destination):
        """Unpacks the newest version that can be had (a listed one may be gone) and returns it."""
        for version in self._versions(package, version_prefixes):
            download = self._folder / f"download-{package}"
            shutil.rmtree(download, ignore_errors=True)
            download.mkdir()
            if self._apt("apt-get", "source", "--only-source", f"{package}={version}", cwd=download).returncode == 0:
                next(path for path in download.iterdir() if path.is_dir()).rename(destination)
                return version
        raise Failure(f"no source package of {package} could be fetched from this machine's Debian mirror")

    def _versions(self, package, prefixes):
        listing = self._apt("apt-cache", "showsrc", "--only-source", package).stdout
        versions = set(re.findall(r"^Version: (\S+)$", listing, re.MULTILINE))
        usable = [version for version in versions if version.startswith(prefixes)]
        return sorted(usable, key=functools.cmp_to_key(_newest_first))

    def _apt(self, program, *arguments, cwd=None):
        settings = {
            "Dir::Etc::sourcelist": "/dev/null",
            "Dir::Etc::sourceparts": self._folder / "parts",
            "Dir::State::lists": self._folder / "lists",
            "Dir::Cache": self._folder / "cache",
            "Acquire::Retries": 3,
        }
        options = [f"-o{name}={value}" for name, value in settings.items()]
        return subprocess.run([program, *options, *arguments], cwd=cwd, capture_output=True, text=True)


def _source_lines():
    query = ["apt-get", "indextargets", "--no-release-info", "--format", "$(REPO_URI) $(RELEASE)"]
    targets = subprocess.run(query, capture_output=True, text=True).stdout.splitlines()
    mirrors = sorted({tuple(line.split()) for line in targets if line.split()[-1] in NEWER_SUITES})
    if not mirrors:
        raise Failure("this machine's apt sources name no Debian 12 mirror")
    for uri, suite in mirrors:
        for name in (suite, NEWER_SUITES[suite]):
            yield f"deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] {uri} {name} main\n"


def _newest_first(left, right):
    return -1 if subprocess.run(["dpkg", "--compare-versions", left, "gt", right]).returncode == 0 else 1
