"""./dev test and ./dev bench: build what they need, then run pytest in the sandbox."""

from . import sandbox
from .build import add_verbose_option, build, prepare
from .shell import JOBS, ROOT


def add_words(words):
    test = words.add_parser("test", help="build what the tests need, into build/windows, build/windows32, "
                                         "build/sanitize and build/native, and run the unit tests (under Wine, and "
                                         "natively with sanitizers) and the system tests; a failure's logs and "
                                         "screenshot go to build/failures")
    test.set_defaults(action=_test)
    bench = words.add_parser("bench", help="build into build/windows and build/native, and measure speed and memory "
                                           "against peers; the figures are printed")
    bench.set_defaults(action=_bench)
    for parser in (test, bench):
        parser.add_argument("filter", nargs="*", help="files or folders, and words that the names must hold")
        parser.add_argument("--no-build", action="store_true", help="use the programs as they are")
        add_verbose_option(parser)


def _test(arguments):
    prepare("test", "package")
    if not arguments.no_build:
        build("windows", "all", "checks", verbose=arguments.verbose)
        build("windows32", verbose=arguments.verbose)
        build("sanitize", "all", "checks", verbose=arguments.verbose)
        # For what the sanitizers cannot run through, such as a process out of descriptors.
        build("native", "drovel", verbose=arguments.verbose)
    # Most tests spend their time waiting for a program, so there are more workers than cores.
    return _pytest(arguments.filter, "tests", f"--numprocesses={JOBS * 3 // 2}", "--durations=10")


def _bench(arguments):
    prepare("test", "package", "bench")
    if not arguments.no_build:
        build("windows", "all", "checks", "benchmarks", verbose=arguments.verbose)
        build("native", "all", "benchmarks", verbose=arguments.verbose)
    return _pytest(arguments.filter, "bench", "--capture=no", "--timeout=1800")


def _pytest(filters, default_folder, *options):
    paths = [word for word in filters if "/" in word and (ROOT / word.split("::")[0]).exists()]
    names = " and ".join(f"({word})" for word in filters if word not in paths)
    return sandbox.run_python("-m", "pytest", *options, "-k", names, *(paths or [default_folder]))
