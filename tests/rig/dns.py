"""DNS messages as the tests write and read them, and a name server of the test's own that takes its time."""

import asyncio
import contextlib
import hashlib
import socket
import struct
import threading

CLOSING = 10  # seconds for the server's thread to end its connections


def query(name, number=0x1234, kind=1):
    """A query for the address of `name` (or for its record of type `kind`), with the id `number`."""
    labels = b"".join(bytes([len(label)]) + label.encode() for label in name.split("."))
    return struct.pack(">6H", number, 0x0100, 1, 0, 0, 0) + labels + struct.pack(">BHH", 0, kind, 1)


def framed(message):
    return struct.pack(">H", len(message)) + message


def answer(message, address):
    """`message` answered with one address."""
    question = message[12:]
    return (message[:2] + struct.pack(">5H", 0x8180, 1, 1, 0, 0) + question
            + struct.pack(">3HIH", 0xC00C, 1, 1, 60, 4) + socket.inet_aton(address))


def name_in(message):
    labels, place = [], 12
    while length := message[place]:
        labels.append(message[place + 1:place + 1 + length].decode())
        place += 1 + length
    return ".".join(labels)


def response_code(reply):
    return reply[3] & 0xF


def read_framed(connection):
    """The message of the next frame; b"" when the connection ends first."""
    length = connection.recv(2, socket.MSG_WAITALL)
    return length and connection.recv(int.from_bytes(length, "big"), socket.MSG_WAITALL)


class NameServer:
    """Answers every query over UDP and over TCP `delay` seconds after it came, each name with an address of its own
    (`address_of`), as a name server far away does; or, while `silent`, takes queries and never answers them. TCP
    clients may ask one query after another on a connection."""

    def __init__(self, world, address, delay=0.0):
        self.address, self.delay = address, delay
        self.silent = False
        self.queries = 0
        self._writers = set()  # every connection's, so that close() ends them all
        world.internet.add_address(address)
        with world.internet.entered():
            self._datagrams = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            self._datagrams.bind((address, 53))
            self._listener = socket.create_server((address, 53), backlog=4096)
        self._loop = asyncio.new_event_loop()
        self._stopping = asyncio.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()
        world.keep(contextlib.closing(self))

    @staticmethod
    def address_of(name):
        return socket.inet_ntoa(hashlib.sha256(name.encode()).digest()[:4])

    def close(self):
        """Ends the server with every connection it took, and lets go of their sockets: a test of many connections
        would otherwise leave them to the tests that its worker runs next."""
        self._loop.call_soon_threadsafe(self._stopping.set)
        self._thread.join(CLOSING)
        self._datagrams.close()
        self._listener.close()

    def _reply_to(self, message):
        self.queries += 1
        return None if self.silent else answer(message, self.address_of(name_in(message)))

    def _run(self):
        asyncio.set_event_loop(self._loop)
        try:
            self._loop.run_until_complete(self._serve())
        finally:
            self._loop.close()

    async def _serve(self):
        server = self

        class Datagrams(asyncio.DatagramProtocol):
            def connection_made(self, transport):
                self.transport = transport

            def datagram_received(self, data, sender):
                if (reply := server._reply_to(data)) is not None:
                    server._loop.call_later(server.delay, self.transport.sendto, reply, sender)

        datagrams, _ = await self._loop.create_datagram_endpoint(Datagrams, sock=self._datagrams)
        listening = await asyncio.start_server(self._serve_connection, sock=self._listener)
        await self._stopping.wait()
        listening.close()
        datagrams.close()
        for writer in self._writers:
            writer.transport.abort()
        others = [task for task in asyncio.all_tasks() if task is not asyncio.current_task()]
        for task in others:
            task.cancel()
        await asyncio.gather(*others, return_exceptions=True)
        await asyncio.sleep(0)  # for the transports' last callbacks, which close their sockets

    async def _serve_connection(self, reader, writer):
        self._writers.add(writer)
        with contextlib.suppress(OSError, asyncio.IncompleteReadError):
            while True:
                (length,) = struct.unpack(">H", await reader.readexactly(2))
                if (reply := self._reply_to(await reader.readexactly(length))) is not None:
                    self._loop.call_later(self.delay, writer.write, framed(reply))
        if self.silent:
            return  # held to the end of the test
        await asyncio.sleep(self.delay)  # for the answers still due
        self._writers.discard(writer)
        writer.close()
