"""Reads the exception out of a minidump, sharing no code with what wrote it."""

import struct
from dataclasses import dataclass

EXCEPTION_STREAM = 6
RIP_OFFSET = 0xF8


@dataclass
class Crash:
    thread_id: int
    code: int
    address: int
    instruction_pointer: int


def read_crash(path):
    """None for a dump without an exception."""
    dump = path.read_bytes()
    signature, _, stream_count, directory = struct.unpack_from("<4sIII", dump)
    assert signature == b"MDMP"
    for index in range(stream_count):
        kind, _, start = struct.unpack_from("<III", dump, directory + 12 * index)
        if kind == EXCEPTION_STREAM:
            thread_id, code, address = struct.unpack_from("<I4xI12xQ", dump, start)
            (context,) = struct.unpack_from("<I", dump, start + 164)
            return Crash(thread_id, code, address, *struct.unpack_from("<Q", dump, context + RIP_OFFSET))
    return None
