"""lumrelhelper.exe as an administrator runs it."""

from rig.helper_pipe import Command, Event
from rig.helper_service import PROGRAM, HelperService


def outcome(result):
    return result.returncode, result.stdout


def test_the_service_from_installation_to_deletion(wine):
    helper = HelperService(wine)
    assert outcome(helper.run("query")) == (1, "")
    assert outcome(helper.run("dacl")) == (1, "DACL error at 344\n")
    assert outcome(helper.run("REINSTALL")) == (0, (
        "Service installed successfully\nService description updated successfully.\nService enabled successfully.\n"
        "Service DACL updated successfully\nService start pending...\nService started successfully.\n"))
    assert outcome(helper.run("query")) == (0, (
        "LumrelHelper configuration: \n  Type: 0x10\n  Start Type: 0x2\n  Error Control: 0x1\n"
        f'  Binary path: "{wine.windows_path(helper.program)}"\n  Account: LocalSystem\n'
        "  Description: Helper service for Lumrel\n"))
    assert outcome(helper.run("start")) == (1, "")
    assert outcome(helper.run("install")) == (1, "CreateService failed (1073)\nService DACL updated successfully\n")

    client = helper.claim()
    assert outcome(helper.run("stop")) == (0, "Service stopped successfully\n")
    assert client.wait_for_event(Event.SERVICE_STOPPING) == b""
    assert client.is_closed_by_service()
    wine.wait_until_gone(PROGRAM)
    steps = ["shutdown (service stop): budget 60000 ms, 1 session(s)", "closed: closed by the service",
             "library reset (service stop) starting", "liblumrel cleanup took", "shutdown (service stop) finished in"]
    assert sorted(steps, key=helper.log().index) == steps

    assert outcome(helper.run("disable")) == (0, "Service disabled successfully.\n")
    assert "Start Type: 0x4" in helper.run("query").stdout
    assert outcome(helper.run("delete")) == (0, "Service deleted successfully\n")
    assert outcome(helper.run("query")) == (1, "")


def test_reinstalling_replaces_a_running_service(helper):
    old = helper.claim()
    result = helper.run("reinstall", check=True)
    assert result.stdout.startswith("Service stopped successfully\nService deleted successfully\nService installed")
    old.wait_for_event(Event.SERVICE_STOPPING)
    assert helper.connect().ok(Command.GET_OWNER) == bytes(7)


def test_words_that_need_no_service(wine):
    helper = HelperService(wine)
    assert outcome(helper.run("-selftest-framing")) == (0, "framing selftest: all cases passed\n")
    assert outcome(helper.run("-selftest-ownership")) == (0, "ownership selftest: all cases passed\n")
    assert outcome(helper.run("no-such-word")) == (1, "")

    console = helper.run("helperapp")  # without a console the key press comes at once
    assert outcome(console) == (0, "\n<terminate helperapp by pressing any key>\n")
    assert "helper 0.1.0 serving IPC protocol 2\n" in console.stderr
    assert "console mode: programs for the signed-in user run with this process's own token\n" in console.stderr
    assert "shutdown (console exit) finished in" in console.stderr
