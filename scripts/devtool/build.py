"""./dev build: CMake presets and Ninja, after the packages and libraries that they need."""

from . import dependencies, packages
from .shell import BUILD, JOBS, run, run_ninja, say


def add_words(words):
    parser = words.add_parser("build", help="build the programs into build/windows/bin, the 32-bit twinrun into "
                                            "build/windows32/bin and a Linux drovel into build/native/bin")
    parser.add_argument("preset", nargs="?", help="build only this CMake preset, into build/PRESET")
    parser.add_argument("targets", nargs="*", help="build only these targets of it")
    add_verbose_option(parser)
    parser.set_defaults(action=_build)


def add_verbose_option(parser):
    parser.add_argument("--verbose", action="store_true", help="show every line of the build, not one of progress")


def _build(arguments):
    prepare()
    for preset in [arguments.preset] if arguments.preset else ["windows", "windows32", "native"]:
        build(preset, *arguments.targets, verbose=arguments.verbose)


def prepare(*package_groups):
    packages.ensure("build", *package_groups)
    dependencies.ensure()


def configure(preset):
    if not (BUILD / preset / "build.ninja").exists():
        run(["cmake", "--preset", preset, "--log-level=WARNING"])


def build(preset, *targets, verbose=False):
    say(f"Building {preset}")
    configure(preset)
    run_ninja(["ninja", "-C", BUILD / preset, f"-j{JOBS}", "-k20", *targets], preset, verbose)
