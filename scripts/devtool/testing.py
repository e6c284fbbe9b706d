"""./dev test and ./dev bench: build what they need, then run pytest in the sandbox."""

from . import sandbox
from .build import build, prepare
from .shell import JOBS, ROOT


def add_words(words):
    test = words.add_parser("test", help="run the unit tests (under Wine, and natively with sanitizers) "
                                         "and the system tests")
    test.set_defaults(action=_test)
    bench = words.add_parser("bench", help="measure speed and memory against peers")
    bench.set_defaults(action=_bench)
    for parser in (test, bench):
        parser.add_argument("filter", nargs="*", help="files or folders, and words that the names must hold")
        parser.add_argument("--no-build", action="store_true", help="use the programs as they are")


def _test(arguments):
    prepare("test", "package")
    if not arguments.no_build:
        build("windows", "all", "checks")
        build("windows32")
        build("sanitize", "all", "checks")
    # Most tests spend their time waiting for a program, so there are more workers than cores.
    return _pytest(arguments.filter, "tests", f"--numprocesses={JOBS * 3 // 2}", "--durations=10")


def _bench(arguments):
    prepare("test", "package", "bench")
    if not arguments.no_build:
        build("windows", "all", "checks", "benchmarks")
        build("native", "all", "benchmarks")
    return _pytest(arguments.filter, "bench", "--capture=no", "--timeout=1800")


def _pytest(filters, default_folder, *options):
    paths = [word for word in filters if "/" in word and (ROOT / word.split("::")[0]).exists()]
    names = " and ".join(f"({word})" for word in filters if word not in paths)
    return sandbox.run_python("-m", "pytest", *options, "-k", names, *(paths or [default_folder]))
