"""./dev fuzz: runs the libFuzzer targets, starting from the corpus that the tests replay."""

import subprocess
from concurrent.futures import ThreadPoolExecutor

from .build import add_verbose_option, build, prepare
from .shell import BUILD, JOBS, ROOT, Failure, say

SEEDS = ROOT / "tests/fuzz/corpus"
FINDINGS = BUILD / "fuzz/findings"


def add_words(words):
    parser = words.add_parser("fuzz", help="build the fuzzers into build/fuzz and run them on the parsers under "
                                           "ASan and UBSan; what they find goes to build/fuzz/findings")
    parser.add_argument("filter", nargs="?", default="", help="a word that the fuzzers' names must hold")
    parser.add_argument("--seconds", type=int, default=120, help="how long each one runs (default: 120)")
    add_verbose_option(parser)
    parser.set_defaults(action=_fuzz)


def _fuzz(arguments):
    names = sorted(folder.name for folder in SEEDS.iterdir() if arguments.filter in folder.name)
    if not names:
        raise Failure(f"no fuzzer's name holds '{arguments.filter}'")
    prepare("fuzz")
    build("fuzz", *names, verbose=arguments.verbose)
    with ThreadPoolExecutor(JOBS) as pool:
        if not all(list(pool.map(lambda name: _run(name, arguments.seconds), names))):
            raise Failure(f"the failing inputs and the logs are in {FINDINGS}")


def _run(name, seconds):
    grown = FINDINGS / name / "corpus"
    grown.mkdir(parents=True, exist_ok=True)
    say(f"Fuzzing {name} for {seconds} s")
    with open(FINDINGS / name / "log", "w") as log:
        command = [BUILD / "fuzz/fuzz" / name, f"-max_total_time={seconds}", "-timeout=20", grown, SEEDS / name]
        clean = subprocess.run(command, cwd=FINDINGS / name, stdout=log, stderr=log).returncode == 0
    say(f"{name}: {'nothing found' if clean else 'FAILED'}")
    return clean
