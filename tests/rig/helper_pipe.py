"""A client of the helper's pipe that shares no code with the product: every byte is made here."""

import collections
import enum
import itertools
import os
import select
import struct
import subprocess

from .paths import built

PIPE_NAME = r"\\.\pipe\lumrelhelper"
HEADER = struct.Struct("<4sBBBBIII")
PATIENCE = 90

Command = enum.IntEnum("Command", dict(
    VERSION=1, ADD_CONFIG=3, REMOVE_CONFIG=4, TELL_OVPN=7, START_CONFIG=9, STOP_CONFIG=10, SET_DNS=11, REVERT_DNS=12,
    EXIT=14, GET_LOG=15, GET_TRANSFERRED=16, GET_ENDPOINT=17, CANCEL_START=18, SET_TMP_DIR=19, SET_PROXY=20,
    SET_MAX_CON=21, SET_AUTH=22, ROUTER_STATUS=26, HEARTBEAT_PULSE=27, PING_HOST=28, GET_LOG_FILE=29, WAIT_CONN_EST=30,
    SET_LOG_PATH=31, TELL_CFGPROXY=35, SET_LOG_LEVEL=36, TELL_DR=37, TELL_HALTMERE=38, START_HALTMERE=39,
    STOP_HALTMERE=40, HALTMERE_ACTIVE=41, TELL_XRAY=42, FETCH_LISTENING_ADDRESS=43, GET_OWNER=45, ENABLE_TCP_STATS=46,
    GET_OUTBOUND_BYTES=47, GET_REMOTES=48))
Event = enum.IntEnum("Event", "RESET_BEGIN RESET_END OWNER_CHANGED SERVICE_STOPPING")
FrameKind = enum.IntEnum("FrameKind", "REQUEST REPLY EVENT CANCEL")
Kind = enum.IntEnum("Kind", "OPENVPN DNS DR SIRROW SHADOWSOCKS XRAY")
Status = enum.IntEnum("Status", dict(OK=0, BUSY=2, UNAUTHORIZED=3, RESETTING=4, CANCELLED=5, BAD_REQUEST=6, ERROR=255))

Reply = collections.namedtuple("Reply", "status payload")


def frame(kind, code, request_id, payload=b""):
    return HEADER.pack(b"IPC2", 2, kind, code, 0, request_id, len(payload), 0) + payload


def field(text, size):
    return text.encode().ljust(size, b"\0")


def text_of(payload):
    return payload.split(b"\0")[0].decode()


class HelperPipe:
    """One session. To the service the client is the process of `program`, a copy of pipe_relay.exe.

    A payload is bytes, a configuration's name (str), a Path of this world, or a number.
    """

    def __init__(self, wine, program=None, patience=None):
        """With a patience in seconds it opens the pipe as the GUI does, waiting no longer for a busy pipe."""
        self._wine = wine
        patience_ms = [] if patience is None else [str(int(patience * 1000))]
        self._relay = wine.spawn(program or built("pipe_relay.exe"), PIPE_NAME, *patience_ms, stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, bufsize=0)
        self._ids = itertools.count(1)
        self._replies = {}
        self._events = collections.deque()
        if len(pid := self.read(4)) < 4:
            raise ConnectionError(f"the pipe did not open: error {self._relay.wait()}")
        self.pid = int.from_bytes(pid, "little")

    def call(self, command, payload=b""):
        return self.reply(self.send(command, payload))

    def status(self, command, payload=b""):
        return self.call(command, payload).status

    def ok(self, command, payload=b""):
        """The payload of a reply that must be OK."""
        reply = self.call(command, payload)
        assert reply.status == Status.OK, f"{command.name} gave {reply.status.name}"
        return reply.payload

    def add_config(self, path, kind):
        """The configuration's name, or None when it is refused."""
        reply = self.call(Command.ADD_CONFIG, self._encode(path) + self._encode(kind))
        return text_of(reply.payload) if reply.status == Status.OK else None

    def set_auth(self, name, user, password):
        self.ok(Command.SET_AUTH, field(name, 251) + field(user, 256) + field(password, 256))

    def send(self, command, payload=b"", request_id=None):
        """Sends a request without waiting; returns its id."""
        request_id = request_id or next(self._ids)
        self.write(frame(FrameKind.REQUEST, command, request_id, self._encode(payload)))
        return request_id

    def cancel(self, request_id):
        self.write(frame(FrameKind.CANCEL, 0, request_id))

    def reply(self, request_id):
        while request_id not in self._replies:
            self._receive_frame()
        return self._replies.pop(request_id)

    def next_event(self):
        """The oldest event not yet taken, as (event, payload)."""
        while not self._events:
            self._receive_frame()
        return self._events.popleft()

    def wait_for_event(self, wanted):
        """Passes over the events before it; returns its payload."""
        return next(payload for event, payload in iter(self.next_event, None) if event == wanted)

    def write(self, data):
        self._relay.stdin.write(data)

    def read(self, count):
        """Fewer bytes only when the service has closed the session."""
        data = b""
        while len(data) < count:
            assert select.select([self._relay.stdout], [], [], PATIENCE)[0], "the helper stays silent"
            if not (more := os.read(self._relay.stdout.fileno(), count - len(data))):
                break
            data += more
        return data

    def is_closed_by_service(self):
        """Waits for the end of the session; False when something arrives first."""
        return self.read(1) == b""

    def close(self):
        """Ends the client's process without a word, as a crash would."""
        self._relay.stop()

    def _receive_frame(self):
        if not (header := self.read(HEADER.size)):
            raise ConnectionError("the helper closed the session")
        magic, version, kind, code, status, request_id, length, reserved = HEADER.unpack(header)
        assert (magic, version, reserved) == (b"IPC2", 2, 0) and kind in (FrameKind.REPLY, FrameKind.EVENT)
        if kind == FrameKind.REPLY:
            self._replies[request_id] = Reply(Status(status), self.read(length))
        else:
            self._events.append((Event(code), self.read(length)))

    def _encode(self, payload):
        if isinstance(payload, os.PathLike):
            return field(self._wine.windows_path(payload), 1024)
        if isinstance(payload, str):
            return field(payload, 251)
        return struct.pack("<I", payload) if isinstance(payload, int) else payload
