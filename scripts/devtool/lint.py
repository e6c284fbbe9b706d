"""./dev lint: clang-format over all C++, the direction of includes, and clang-tidy over the product."""

import glob
import hashlib
import json
import re
import shlex
import subprocess
from concurrent.futures import ThreadPoolExecutor

from .build import add_verbose_option, build, prepare
from .shell import BUILD, CACHE, JOBS, ROOT, Failure, run, say

GUI_LAYERS = ["runtime", "settings", "api", "helperclient", "connection", "winui", "preferences", "trace", "shell"]
TOOLS = ["faultsnap", "mailbag", "tunshim", "twinrun"]
HELPER_LIBRARY = ["ipc", "helper/service/library"]

# What each part of the product may include, beside itself and common/. A file belongs to the longest part that holds
# it, and each tool is a program of its own.
MAY_INCLUDE = {
    "common": [],
    "ipc": [],
    "helper/service/library": ["ipc"],
    "helper/service": HELPER_LIBRARY,
    "helper/engines": HELPER_LIBRARY,
    "helper/service/library/router": [*HELPER_LIBRARY, "helper/engines"],
    "helper": [*HELPER_LIBRARY, "helper/service", "helper/engines", "helper/service/library/router"],
    "killswitch": [],
    "proxy": [],
    **{f"tools/{tool}": [] for tool in TOOLS},
    **{f"gui/{layer}": ["ipc", *(f"gui/{lower}" for lower in GUI_LAYERS[:index])]
       for index, layer in enumerate(GUI_LAYERS)},
}
TESTS = ("tests/", "bench/")
UNIT_TESTS = "tests/unit/"

MINGW_HEADERS = "/usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++"
CLEAN_MARKS = CACHE / "tidy"


def add_words(words):
    parser = words.add_parser("lint", help="check formatting, the direction of includes, and clang-tidy, after "
                                            "building into build/windows; it changes no file")
    parser.add_argument("folders", nargs="*", help="check only the files below these")
    parser.set_defaults(action=_lint)
    add_verbose_option(parser)
    words.add_parser("format", help="format all C++ in place, with clang-format").set_defaults(action=_format)


def _format(_arguments):
    prepare("lint")
    run(["clang-format-14", "-i", *_sources([])])


def _lint(arguments):
    prepare("lint")
    sources = _sources(arguments.folders)
    say("Checking the formatting (./dev format repairs it)")
    if subprocess.run(["clang-format-14", "--dry-run", "--Werror", *sources]).returncode != 0:
        raise Failure("some files are not formatted")
    product = [source for source in sources if _part_of(source)]
    _check_includes(product, [source for source in sources if source.startswith(TESTS)])
    build("windows", verbose=arguments.verbose)  # for the generated headers
    _tidy(product)


def _sources(folders):
    listing = ["git", "ls-files", "--cached", "--others", "--exclude-standard", "--", *folders]
    names = subprocess.run(listing, capture_output=True, text=True, check=True).stdout.splitlines()
    return [name for name in names if name.endswith((".h", ".cpp")) and (ROOT / name).exists()]


def _part_of(path):
    return max((part for part in MAY_INCLUDE if path.startswith(part + "/")), key=len, default=None)


def _includes(source):
    return re.findall(r'^\s*#\s*include\s*"(.+)"', (ROOT / source).read_text(), re.MULTILINE)


def _allowed(part):
    return {"common", part, *MAY_INCLUDE[part]}


def _check_includes(product, tests):
    wrong = [f"{source} includes {header}" for source in product for header in _includes(source)
             if _part_of(header) not in _allowed(_part_of(source))]
    wrong += [problem for source in tests for problem in _test_problems(source)]
    if wrong:
        raise Failure("includes against the layering:\n" + "\n".join(wrong))


def _test_problems(source):
    """A test stands on one part: the one its folder mirrors, or else one that may include all the others it uses."""
    headers = [header for header in _includes(source) if _part_of(header)]
    parts = {_part_of(header) for header in headers}
    if not parts:
        return []
    subject = _part_of(source.removeprefix(UNIT_TESTS)) if source.startswith(UNIT_TESTS) else None
    if subject is None:
        subject = next((part for part in sorted(parts) if parts <= _allowed(part)), None)
        if subject is None:
            return [f"{source} includes parts that no one part may include: {', '.join(sorted(parts))}"]
    return [f"{source} includes {header}" for header in headers if _part_of(header) not in _allowed(subject)]


def _tidy(sources):
    say("Running clang-tidy")
    database = json.loads((BUILD / "windows/compile_commands.json").read_text())
    commands = {entry["file"]: entry["command"] for entry in database}
    compiled = [source for source in sources if str(ROOT / source) in commands]
    CLEAN_MARKS.mkdir(exist_ok=True)
    with ThreadPoolExecutor(JOBS) as pool:
        if not all(list(pool.map(lambda source: _tidy_file(source, commands[str(ROOT / source)]), compiled))):
            raise Failure("clang-tidy has findings")


def _tidy_file(source, command):
    mark = CLEAN_MARKS / _fingerprint(source)
    if mark.exists():
        return True
    headers = glob.glob(MINGW_HEADERS)[0]
    flags = ["--target=x86_64-w64-mingw32", "-std=gnu++20", "-w", "-nostdinc++",
             f"-isystem{headers}", f"-isystem{headers}/x86_64-w64-mingw32", f"-isystem{headers}/backward",
             *(word for word in shlex.split(command.replace("-isystem ", "-isystem"))
               if word.startswith(("-D", "-I", "-isystem")))]
    result = subprocess.run(["clang-tidy-14", "--quiet", ROOT / source, "--", *flags], capture_output=True, text=True)
    if result.returncode != 0:
        print(result.stdout or result.stderr, flush=True)
        return False
    mark.touch()
    return True


def _fingerprint(source):
    """Changes with the checks, the file, or any header of ours that it reaches."""
    reached, pending = set(), [source]
    while pending:
        name = pending.pop()
        if name not in reached and (ROOT / name).exists():
            reached.add(name)
            pending += _includes(name)
    return hashlib.sha256(b"".join((ROOT / name).read_bytes() for name in [".clang-tidy", *sorted(reached)])).hexdigest()
