"""Cross-builds the libraries of the Windows programs, once, into a cache outside the tree."""

import hashlib
import os
import shutil
import tomllib
from concurrent.futures import ThreadPoolExecutor

from .debian_sources import DebianSources
from .shell import BUILD, CACHE, JOBS, ROOT, cache_lock, run_logged, say

RECIPES = ROOT / "cmake/dependencies.toml"
TOOLCHAIN = ROOT / "cmake/mingw-x86_64.cmake"


def ensure():
    """Leaves the libraries at build/dependencies, where the Windows preset looks for them."""
    prefix = CACHE / f"dependencies-{hashlib.sha256(RECIPES.read_bytes()).hexdigest()[:12]}"
    with cache_lock("dependencies"):
        _build_missing(prefix)
    BUILD.mkdir(exist_ok=True)
    link = BUILD / "dependencies"
    if link.resolve() != prefix.resolve():
        link.unlink(missing_ok=True)
        link.symlink_to(prefix)


def _build_missing(prefix):
    recipes = tomllib.loads(RECIPES.read_text())
    missing = {name: recipe for name, recipe in recipes.items() if not (prefix / "versions" / name).exists()}
    if not missing:
        return
    work = prefix / "work"
    shutil.rmtree(work, ignore_errors=True)
    sources = DebianSources(work / "apt")
    builds = {}

    def build(name, recipe):
        version = sources.unpack(name, tuple(recipe["versions"]), work / name)
        for needed in recipe.get("needs", []):
            if needed in builds:
                builds[needed].result()
        run_logged(f"Building {name} {version}", recipe["script"], work / f"{name}.log",
                   cwd=work / name, env=_environment(prefix))
        _record(prefix, name, version, work / name)

    with ThreadPoolExecutor(len(missing)) as pool:
        for name, recipe in missing.items():
            builds[name] = pool.submit(build, name, recipe)
    for finished in builds.values():
        finished.result()
    shutil.rmtree(work)
    say("The libraries are built")


def _environment(prefix):
    configure = (f"cmake -G Ninja -B cross -DCMAKE_TOOLCHAIN_FILE={TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release "
                 f"-DCMAKE_INSTALL_PREFIX={prefix} -DCMAKE_FIND_ROOT_PATH={prefix} -DBUILD_SHARED_LIBS=OFF")
    return {**os.environ, "PREFIX": str(prefix), "JOBS": str(JOBS), "CONFIGURE": configure}


def _record(prefix, name, version, source):
    """Keeps what the notices need; the version file also marks the library as built."""
    for folder in ("licences", "versions"):
        (prefix / folder).mkdir(exist_ok=True)
    shutil.copy(source / "debian/copyright", prefix / "licences" / name)
    (prefix / "versions" / name).write_text(version + "\n")
