"""./dev build: CMake presets and Ninja, after the packages and libraries that they need."""

from . import dependencies, packages
from .shell import BUILD, JOBS, run, say


def add_words(words):
    parser = words.add_parser("build", help="build the programs into build/windows/bin and build/native/bin")
    parser.add_argument("preset", nargs="?", help="build only this CMake preset")
    parser.add_argument("targets", nargs="*", help="build only these targets of it")
    parser.set_defaults(action=_build)


def _build(arguments):
    prepare()
    for preset in [arguments.preset] if arguments.preset else ["windows", "windows32", "native"]:
        build(preset, *arguments.targets)


def prepare(*package_groups):
    packages.ensure("build", *package_groups)
    dependencies.ensure()


def configure(preset):
    if not (BUILD / preset / "build.ninja").exists():
        run(["cmake", "--preset", preset, "--log-level=WARNING"])


def build(preset, *targets):
    say(f"Building {preset}")
    configure(preset)
    run(["ninja", "-C", BUILD / preset, f"-j{JOBS}", "-k20", *targets])
