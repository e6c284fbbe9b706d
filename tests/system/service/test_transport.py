"""Whatever a client sends, it harms its own session at most."""

import time

from rig import wait_for
from rig.helper_pipe import Command, FrameKind, Status, frame

VERSION_REPLY = bytes([0, 1, 0, 2, 0, 0, 0, 0])
VERSION_REQUEST = frame(FrameKind.REQUEST, Command.VERSION, 77)


def test_requests_are_judged_one_by_one(helper):
    client = helper.claim()
    assert client.ok(Command.VERSION) == VERSION_REPLY
    for byte in VERSION_REQUEST:
        client.write(bytes([byte]))
        time.sleep(0.005)
    assert client.reply(77) == (Status.OK, VERSION_REPLY)

    for code, payload in [(Command.VERSION, b"x"), (Command.START_CONFIG, bytes(250)), (2, b""), (200, bytes(32748)),
                          (Command.HEARTBEAT_PULSE, b""), (Command.SET_PROXY, bytes(1039)), (Command.ROUTER_STATUS, b"")]:
        assert client.call(code, payload) == (Status.BAD_REQUEST, b""), code
    assert "START_CONFIG (9) refused: payload of 250 bytes, expected 251" in helper.log()
    assert "UNKNOWN (2) refused: payload of 0 bytes, expected 4294967295" in helper.log()

    for code, payload in [(Command.START_CONFIG, b"\xff" * 251), (Command.SET_LOG_LEVEL, 4),
                          (Command.SET_TMP_DIR, b"\xff" * 1024), (Command.ADD_CONFIG, b"%s" * 514),
                          (Command.PING_HOST, b"\xff" * 514), (Command.SET_AUTH, b"A" * 763)]:
        assert client.call(code, payload) == (Status.ERROR, b""), code
    client.cancel(12345)
    assert client.ok(Command.VERSION) == VERSION_REPLY


def test_a_broken_stream_ends_only_its_session(helper):
    owner = helper.claim()
    stalled, mute_legacy = helper.connect(), helper.connect()
    stalled.ok(Command.VERSION)
    stalled.write(VERSION_REQUEST[:19])
    mute_legacy.write(b"\x01\x01")

    for garbage in (b"X" + VERSION_REQUEST[1:], frame(FrameKind.REPLY, 1, 1), frame(FrameKind.REQUEST, 1, 0),
                    frame(FrameKind.REQUEST, 1, 1, bytes(32749))[:20]):
        client = helper.connect()
        client.write(garbage)
        assert client.is_closed_by_service()
        assert f"(pid {client.pid}) closed: protocol violation;" in helper.log()

    for command, answer in [(1, [1, 1, 3, 0, 1, 0]), (9, [1, 9, 1, 255])]:
        legacy = helper.connect()
        legacy.write(bytes([1, command]).ljust(255, b"\0"))
        assert legacy.read(256) == bytes(answer).ljust(255, b"\0")

    assert stalled.is_closed_by_service() and mute_legacy.is_closed_by_service()
    assert f"(pid {stalled.pid}) closed: incomplete frame; 1 frames in" in helper.log()
    assert owner.ok(Command.VERSION) == VERSION_REPLY


def test_the_seventeenth_client_is_turned_away(helper):
    clients = [helper.claim()]
    while len(clients) < 16:
        clients.append(helper.connect())
        clients[-1].ok(Command.GET_OWNER)  # an unsigned service serves everybody, but takes the version for no proof
    extra = helper.connect()
    assert extra.is_closed_by_service()
    assert f"refusing a connection from pid {extra.pid}: 16 sessions are open" in helper.log()

    def served():
        try:
            return helper.connect().ok(Command.VERSION)
        except ConnectionError:
            return False

    clients.pop().close()
    wait_for(served, "a free slot")


def test_ids_in_flight_are_unique_and_limited(scripted):
    client = scripted.claim()
    name = scripted.run_connection(client)
    waiting = scripted.begin_waiting(client, name)
    client.send(Command.VERSION, request_id=waiting)
    assert client.reply(waiting).status == Status.BAD_REQUEST

    queued = [client.send(Command.GET_ENDPOINT, name) for _ in range(31)]
    assert client.status(Command.VERSION) == Status.BAD_REQUEST
    client.cancel(waiting)
    assert client.reply(waiting).status == Status.CANCELLED
    assert {client.reply(request).status for request in queued} == {Status.OK}
