"""Where the tree and the things built from it lie."""

from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = ROOT / "build"


def built(name, preset="windows"):
    """The path of a built program, stand-in or benchmark, by its file name."""
    for folder in ("bin", "standins", "testing", "unit", "fuzz", "benchmarks"):
        if (path := BUILD / preset / folder / name).is_file():
            return path
    raise FileNotFoundError(f"{name} has not been built in build/{preset}")
