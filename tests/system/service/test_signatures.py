"""A signed service serves only its own kind."""

import time

import pytest

from rig.certificates import Authority
from rig.helper_pipe import Command, Status
from rig.helper_service import PROGRAM, SERVICE, HelperService, sign, signed_service
from rig.paths import built
from rig.usage import peak_kib, thread_count

OUTSIDE_FOLDER, NO_IDENTITY, UNSIGNED, OTHER_CERTIFICATE = b"\2", b"\3", b"\4", b"\5"

# The flood stops by itself after this, long enough for the sessions of a test on a busy machine.
FLOOD_SECONDS = 120
FLOOD_CONNECTIONS = 1_000_000
# The service's peak memory under a flood: about 170 MB are measured, with every session record that it lets live.
CLOSING_SESSIONS_KIB = 500 * 1024
# What the release checklist asks of the service on Windows, whatever local programs do.
MOST_THREADS = 250
MOST_KIB = 300 * 1024
# How long the GUI waits for a busy pipe.
GUI_PATIENCE = 3
STOP_SECONDS = 10
# Strangers that flood this long add at most this many lines: the first few in full, then one a second. Each flood
# makes more connections than that, and each of its connections once wrote a line or two.
STRANGERS_SECONDS = 20
STRANGERS_LINES = 100
STRANGERS_CONNECTIONS = STRANGERS_LINES
# A stranger that reads none of its answers is closed long before this.
HOARD_SECONDS = 30


@pytest.fixture
def authority(world):
    made = Authority(world.folder)
    made.trust_in(world.wine)
    return made


def tamper_with(program):
    program.write_bytes(program.read_bytes().replace(b"This program", b"That program", 1))
    return program


def test_clients_and_programs_need_the_folder_and_the_certificate(world, wine, authority):
    ours, theirs = authority.code_signing("Our Publisher"), authority.code_signing("Their Publisher")
    helper = HelperService(wine)
    sign(world, PROGRAM, ours, helper.program)

    def relay(identity, name, folder=wine.program_folder):
        return sign(world, "pipe_relay.exe", identity, folder / name)

    trusted = relay(ours, "trusted.exe")
    owner = helper.start().claim(trusted)
    assert r"('Our Publisher') and live in C:\Program Files\Velquin" in helper.log()
    owner.ok(Command.TELL_DR, trusted)

    for program, reason in [(relay(ours, "trusted.exe", wine.drive_c / "elsewhere"), OUTSIDE_FOLDER),
                            (wine.install("pipe_relay.exe"), UNSIGNED),
                            (tamper_with(relay(ours, "tampered.exe")), UNSIGNED),
                            (relay(theirs, "theirs.exe"), OTHER_CERTIFICATE)]:
        client = helper.connect(program)
        client.ok(Command.VERSION)
        assert client.call(Command.GET_OWNER) == client.call(Command.EXIT) == (Status.UNAUTHORIZED, reason), program
        assert owner.status(Command.TELL_DR, program) == Status.BAD_REQUEST, program
    assert "library reset" not in helper.log()


def test_a_service_with_a_broken_signature_serves_nobody(world, wine, authority):
    ours = authority.code_signing()
    helper = HelperService(wine)
    tamper_with(sign(world, PROGRAM, ours, helper.program))
    client = helper.start().connect(sign(world, "pipe_relay.exe", ours, wine.program_folder / "trusted.exe"))
    client.ok(Command.VERSION)
    assert client.call(Command.GET_OWNER) == (Status.UNAUTHORIZED, NO_IDENTITY)


def test_strangers_cannot_keep_the_services_own_clients_out(world, wine, authority):
    helper, trusted, owner = signed_service(world, wine, authority)
    strangers = [helper.connect() for _ in range(15)]
    held = strangers[3:]
    for stranger in reversed(held):  # the oldest, which is to make room, is the last to fall quiet
        assert stranger.call(Command.GET_OWNER) == (Status.UNAUTHORIZED, OUTSIDE_FOLDER)
    assert all(stranger.is_closed_by_service() for stranger in strangers[:3]), "four slots are not for strangers"
    assert f"(pid {strangers[0].pid}) makes room for pid {strangers[12].pid}" in helper.log()

    newcomers = []
    for _ in range(4):
        newcomers.append(helper.connect(trusted))
        assert newcomers[-1].ok(Command.GET_OWNER)
    assert held[0].is_closed_by_service()
    assert f"(pid {held[0].pid}) makes room for pid {newcomers[3].pid}" in helper.log()
    assert all(stranger.is_closed_by_service() for stranger in held)
    assert "closed: quiet, and no request accepted" in helper.log()  # of 11, as many as the thinning of strangers lets
    assert all(client.ok(Command.VERSION) for client in [owner, *newcomers]), "accepted sessions may be quiet"


@pytest.mark.parametrize("mode", ["quiet", "asking"])
def test_a_program_that_floods_the_pipe_cannot_keep_the_services_own_clients_out(world, wine, authority, mode):
    helper, trusted, owner = signed_service(world, wine, authority)
    silent = helper.connect(trusted)  # asks nothing until strangers have pushed each other out
    flood = wine.spawn(built("pipe_flood.exe"), mode, FLOOD_CONNECTIONS, FLOOD_SECONDS)
    flood.wait_for_output("flooding")
    helper.wait_for_log("makes room for", 16)
    assert silent.ok(Command.GET_OWNER), "known from its connection on, a silent client keeps its place"

    for _ in range(5):
        connected = time.monotonic()
        client = helper.connect(trusted)
        assert client.ok(Command.VERSION) and client.ok(Command.GET_OWNER), "a fresh session is served"
        assert time.monotonic() - connected < 20, "and soon, though the machine is shared"
        client.close()
    assert flood.poll() is None, "the flood went on throughout"
    # Closing sessions that piled up without bound held gigabytes; those that the service lets live hold far less.
    assert peak_kib(wine, PROGRAM) < CLOSING_SESSIONS_KIB
    flood.stop()
    assert owner.ok(Command.VERSION)


def served_at_once(helper, program, count):
    clients = [helper.connect(program, GUI_PATIENCE) for _ in range(count)]
    served = sum(client.status(Command.GET_OWNER) == Status.OK for client in clients)
    for client in clients:
        client.close()
    return served


# Six programs that make each connection from a new process of their own, 64 at a time, and 128 threads of one program
# that open the pipe as fast as they can. Each fresh session waits for the busy pipe as long as it takes: how many of
# them the GUI's few seconds of patience would find served depends on the machine's load, so the bench measures that.
@pytest.mark.parametrize("mode, programs", [("spawn", 6), ("storm", 1)])
def test_programs_that_connect_without_end_do_not_keep_the_services_own_clients_out(world, wine, authority, mode,
                                                                                    programs):
    helper, trusted, owner = signed_service(world, wine, authority)
    floods = [wine.spawn(built("pipe_flood.exe"), mode, FLOOD_CONNECTIONS, FLOOD_SECONDS) for _ in range(programs)]
    for flood in floods:
        flood.wait_for_output("flooding")
    for _ in range(6):
        client = helper.connect(trusted)
        assert client.ok(Command.VERSION) and client.ok(Command.GET_OWNER), "a fresh session is served"
        client.close()
    assert all(flood.poll() is None for flood in floods), "the flood went on throughout"
    for flood in floods:
        flood.stop()
    assert owner.ok(Command.VERSION)


@pytest.mark.parametrize("programs", [1, 16])
def test_programs_that_write_requests_and_never_read_leave_the_service_whole(world, wine, authority, programs):
    helper, trusted, owner = signed_service(world, wine, authority)
    before = served_at_once(helper, trusted, 8)
    floods = [wine.spawn(built("pipe_flood.exe"), "burst", FLOOD_CONNECTIONS, FLOOD_SECONDS) for _ in range(programs)]
    for flood in floods:
        flood.wait_for_output("flooding")

    most_threads = 0
    for _ in range(5):
        # The relay opens the pipe as the GUI does, giving up on a pipe busy for longer; the time it takes to start as
        # a process of its own on a loaded machine is not the service's.
        client = helper.connect(trusted, GUI_PATIENCE)
        asking = time.monotonic()
        assert client.ok(Command.VERSION) and client.ok(Command.GET_OWNER), "a fresh session is served"
        assert time.monotonic() - asking < GUI_PATIENCE, "and answered within the patience too"
        client.close()
        most_threads = max(most_threads, thread_count(wine, PROGRAM))
    assert all(flood.poll() is None for flood in floods), "the flood went on throughout"
    assert most_threads < MOST_THREADS
    assert peak_kib(wine, PROGRAM) < MOST_KIB
    for flood in floods:
        flood.stop()

    assert owner.ok(Command.VERSION) and "disconnected; resetting" not in helper.log(), "the owner keeps its session"
    assert served_at_once(helper, trusted, 8) == before == 8, "no place stays taken"
    stopping = time.monotonic()
    assert helper.wine.run("net", "stop", SERVICE).returncode == 0
    assert time.monotonic() - stopping < STOP_SECONDS
    assert "still busy" not in helper.log()


def test_a_stranger_that_never_reads_its_answers_is_closed_for_it(world, wine, authority):
    helper, _, owner = signed_service(world, wine, authority)
    # Its answers fill what the service queues for it, and the service stops reading from it.
    hoarder = wine.spawn(built("pipe_flood.exe"), "hoard", 1, HOARD_SECONDS)
    hoarder.wait(timeout=HOARD_SECONDS + 60)
    assert "closed by the service" in hoarder.output(), "a stranger is closed 10 s after its last frame"
    assert "closed: answers not read" in helper.log()
    assert owner.ok(Command.VERSION)


def connections_made(flood):
    return int(flood.output().split("made ")[-1].split()[0])


# Shapes of flood whose every connection once wrote a line or two to the log, each flushed to disk: one program that
# asks VERSION, reads the answer and closes; sixteen that send nothing; four that send a whole message of the first
# protocol and never read; one that makes each connection in a new process; four that ask every command, each refused.
@pytest.mark.parametrize("mode, programs", [("once", 1), ("quiet", 16), ("legacy", 4), ("processes", 1),
                                            ("commands", 4)])
def test_strangers_cannot_fill_the_log(world, wine, authority, mode, programs):
    helper, _, owner = signed_service(world, wine, authority)
    before = len(helper.log().splitlines())

    floods = [wine.spawn(built("pipe_flood.exe"), mode, FLOOD_CONNECTIONS, STRANGERS_SECONDS) for _ in range(programs)]
    for flood in floods:
        flood.wait(timeout=STRANGERS_SECONDS + 60)
    made = sum(map(connections_made, floods))
    added = helper.log().splitlines()[before:]
    assert made >= STRANGERS_CONNECTIONS, "the flood flooded"
    assert len(added) < STRANGERS_LINES, f"{len(added)} lines for {made} connections, the last: {added[-3:]}"
    assert any("(thinned: " in line for line in added), "the log says that it left lines out"
    assert owner.ok(Command.VERSION)
