"""Reads the command line of ./dev and hands it to the word's module."""

import argparse
import sys

from . import build, fuzz, lint, package, run, testing
from .shell import Failure


def main():
    parser = argparse.ArgumentParser(prog="./dev", description="Builds, tests and runs Velquin on Debian 12.")
    words = parser.add_subparsers(required=True, metavar="WORD")
    for module in (run, build, testing, package, fuzz, lint):
        module.add_words(words)
    arguments = parser.parse_args()
    try:
        return arguments.action(arguments)
    except Failure as failure:
        print(f"./dev: {failure}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130


sys.exit(main())
