"""What ./dev prints while it builds: the steps and the errors stand out of ninja's progress."""

import io

import pytest

from devtool.shell import Failure, Progress, run_ninja

STEPS = 40


class Terminal(io.StringIO):
    def isatty(self):
        return True


def write_build(folder, failing=None):
    """STEPS commands, of which `failing` says something on its error output and fails."""
    lines = ["rule step", "  command = $cmd", "  description = Making $out"]
    for number in range(STEPS):
        command = f"echo 'error: step {number} is broken' >&2; false" if number == failing else "true"
        lines += [f"build out{number}: step", f"  cmd = {command}"]
    (folder / "build.ninja").write_text("\n".join(lines) + "\n")
    return ["ninja", "-C", folder, "-j1"]


def test_a_log_gets_a_few_lines_of_progress_and_every_error_in_full(tmp_path, capsys):
    run_ninja(write_build(tmp_path), "demo")
    shown = capsys.readouterr().out.splitlines()
    assert shown == [f"    demo: {STEPS * quarter // 4}/{STEPS} steps" for quarter in range(1, 5)]

    (tmp_path / ".ninja_log").unlink()
    with pytest.raises(Failure, match="this command failed: ninja"):
        run_ninja(write_build(tmp_path, failing=7), "demo")
    shown = capsys.readouterr().out
    assert "error: step 7 is broken" in shown and "FAILED: out7" in shown and len(shown.splitlines()) < 12


def test_a_log_gets_its_quarters_also_after_ninja_has_run_cmake_again():
    log = io.StringIO()
    progress = Progress("demo", log)
    for line in ["[1/1] Re-running CMake...", "-- Configuring done"] + [f"[{n}/8] Making out{n}" for n in range(1, 9)]:
        progress.take(line)
    progress.end()
    assert log.getvalue().splitlines() == ["    demo: 1/1 steps", "-- Configuring done", "    demo: 2/8 steps",
                                           "    demo: 4/8 steps", "    demo: 6/8 steps", "    demo: 8/8 steps"]


def test_a_terminal_gets_one_line_that_changes_in_place():
    terminal = Terminal()
    progress = Progress("demo", terminal)
    for line in [f"[{number}/{STEPS}] Making out{number}" for number in range(1, 4)] + ["x.cpp:1: error: bad"]:
        progress.take(line)
    progress.take(f"[4/{STEPS}] Making out4")
    progress.end()
    assert terminal.getvalue() == ("\r\x1b[K    demo: 1/40 Making out1\r\x1b[K    demo: 2/40 Making out2"
                                   "\r\x1b[K    demo: 3/40 Making out3\r\x1b[Kx.cpp:1: error: bad\n"
                                   "\r\x1b[K    demo: 4/40 Making out4\n")


def test_verbose_shows_ninja_as_it_is(tmp_path, capfd):
    run_ninja(write_build(tmp_path), "demo", verbose=True)
    assert f"[{STEPS}/{STEPS}] Making out{STEPS - 1}" in capfd.readouterr().out
