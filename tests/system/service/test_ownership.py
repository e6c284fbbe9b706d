"""Who owns the connection library, and what happens to it when the owner changes or goes."""

import re
import struct

from rig.helper_pipe import Command, Event, Status, field, text_of


def owner_info(owned, running=0):
    return struct.pack("<BBBI", owned, owned, owned, running)


def expect_reset(client, reason):
    assert client.next_event() == (Event.RESET_BEGIN, field(reason, 64))
    event, duration = client.next_event()
    assert (event, len(duration)) == (Event.RESET_END, 4)


def test_a_second_client_takes_over_after_a_reset(scripted):
    first = scripted.claim()
    assert first.next_event() == (Event.OWNER_CHANGED, owner_info(True))
    name = scripted.run_connection(first)
    first.ok(Command.SET_LOG_PATH, scripted.log_file)
    assert first.ok(Command.GET_OWNER) == owner_info(True, running=1)

    second = scripted.connect()
    assert second.status(Command.SET_LOG_PATH, scripted.log_file) == Status.RESETTING
    for client in (first, second):
        assert client.next_event() == (Event.OWNER_CHANGED, owner_info(True, running=1))
        expect_reset(client, "new owner needs a clean slate")
    assert "scripted: stopped home" in scripted.log()

    second.ok(Command.SET_LOG_PATH, scripted.log_file)
    assert "scripted: stopped home" not in scripted.log()
    assert second.status(Command.GET_ENDPOINT, name) == Status.ERROR
    first.close()
    scripted.wait_for_log(f"(pid {first.pid}) closed: pipe closed")
    assert second.ok(Command.GET_OWNER) == owner_info(True)

    second.ok(Command.EXIT)
    assert second.next_event() == (Event.OWNER_CHANGED, owner_info(False))
    expect_reset(second, "CMD_EXIT")
    assert "library reset (CMD_EXIT): the library is clean; nothing to tear down" in scripted.log()
    second.ok(Command.EXIT)
    expect_reset(second, "CMD_EXIT")


def test_an_owner_killed_in_mid_start_is_cleaned_up_after_and_its_log_is_kept(scripted):
    owner, watcher = scripted.claim(), scripted.connect()
    scripted.begin_waiting(owner, scripted.run_connection(owner))
    queued = watcher.send(Command.HALTMERE_ACTIVE)
    watcher.ok(Command.VERSION)
    silent = scripted.connect()

    owner.close()
    assert watcher.reply(queued).status in (Status.RESETTING, Status.OK)  # OK when its worker was slow to start
    assert watcher.next_event() == (Event.OWNER_CHANGED, owner_info(False, running=1))
    expect_reset(watcher, "owner disconnected")
    assert watcher.ok(Command.GET_OWNER) == owner_info(False)
    scripted.wait_for_log("library reset (owner disconnected) finished")
    steps = ["owns the library", "disconnected; resetting library state", "scripted: stopped home",
             "liblumrel cleanup took", "library reset (owner disconnected) finished"]
    assert sorted(steps, key=scripted.log().index) == steps

    # A client hears of nothing that happened before its first frame.
    silent.send(Command.VERSION)
    assert silent.read(6) == b"IPC2\x02\x02"


def test_the_ways_to_end_a_waiting_request(scripted):
    client = scripted.claim()
    name = scripted.run_connection(client)

    waiting = scripted.begin_waiting(client, name)
    client.ok(Command.VERSION)
    client.cancel(waiting)
    assert client.reply(waiting) == (Status.CANCELLED, b"")

    waiting = scripted.begin_waiting(client, name)
    client.ok(Command.CANCEL_START, name)
    assert client.reply(waiting).status == Status.ERROR

    waiting = scripted.begin_waiting(client, name)
    client.ok(Command.EXIT)
    assert client.reply(waiting).status == Status.ERROR
    assert text_of(client.wait_for_event(Event.RESET_BEGIN)) == "CMD_EXIT"
    assert "reset: cancelling WAIT_CONN_EST of home" in scripted.log()


def test_the_owner_ends_its_start_whatever_other_sessions_wait_for(scripted):
    owner = scripted.claim()
    name = scripted.run_connection(owner)
    waiting = scripted.begin_waiting(owner, name)
    # Each asks as many requests as a session may have in flight, all waiting for the library that the start holds.
    others = [scripted.connect() for _ in range(2)]
    for other in others:
        for _ in range(32):
            other.send(Command.GET_LOG, name)
    for other in others:
        other.call(Command.VERSION)  # answered on the reader once the requests before it have their workers
    assert owner.status(Command.GET_OWNER) == Status.OK, "the owner's command finds a worker"
    for other in others:
        other.close()

    assert owner.status(Command.CANCEL_START, name) == Status.OK
    assert owner.reply(waiting).status == Status.ERROR, "the start has ended"
    assert owner.ok(Command.EXIT) is not None
    # The others share what the owner's session keeps out of the bound: half of their 64 requests find no place.
    owners = re.search(r"session (\d+) \(pid \d+, logon session \d+\) owns the library", scripted.log())[1]
    assert f"session {owners}: cannot start a worker" not in scripted.log()
    assert scripted.log().count("cannot start a worker for GET_LOG: 164") == 32


def test_stopping_the_service_does_not_wait_out_a_running_start(scripted):
    client = scripted.claim()
    scripted.begin_waiting(client, scripted.run_connection(client))
    scripted.run("stop", check=True)
    assert "scripted: stopped home" in scripted.log() and "still busy" not in scripted.log()
