"""Small servers that run on threads of the test, and end with their world."""

import contextlib
import dataclasses
import hashlib
import socket
import threading

PATIENCE = 60


def payload(size):
    """The same unpatterned bytes every time."""
    return hashlib.shake_128(b"payload").digest(size)


def family_of(address):
    return socket.AF_INET6 if ":" in address else socket.AF_INET


def read_exactly(connection, count):
    received = bytearray()
    while len(received) < count:
        piece = connection.recv(count - len(received))
        if not piece:
            raise ConnectionError(f"the connection ended after {bytes(received[:200])!r}")
        received += piece
    return bytes(received)


def read_to_end(connection):
    return b"".join(iter(lambda: connection.recv(65536), b""))


def read_head(connection):
    """The lines of an HTTP head, and not a byte more."""
    head = b""
    while not head.endswith(b"\r\n\r\n"):
        head += read_exactly(connection, 1)
    return head.decode().split("\r\n")[:-2]


def in_background(function, *arguments):
    """A peer that hangs up is no fault of a server."""
    def run():
        with contextlib.suppress(OSError):
            function(*arguments)

    thread = threading.Thread(target=run, daemon=True)
    thread.start()
    return thread


def splice(left, right):
    """Copies both ways until both have ended, passing half-closes on."""
    def copy(source, destination):
        while piece := source.recv(65536):
            destination.sendall(piece)
        destination.shutdown(socket.SHUT_WR)

    for thread in [in_background(copy, left, right), in_background(copy, right, left)]:
        thread.join()


class TcpServer:
    """Calls `handle(connection)` on a thread for each client. `clients` holds their addresses."""

    def __init__(self, world, address, port, handle, identity=None, host=None):
        self.address, self.port = address, port
        self.clients = []
        self._handle = handle
        self.tls = identity and identity.server_context()
        host = host or world.internet
        host.add_address(address)
        with host.entered():
            self._listener = socket.create_server((address, port), family=family_of(address), backlog=2048)
            in_background(self._accept)
        world.keep(contextlib.closing(self))

    def close(self):
        with contextlib.suppress(OSError):
            self._listener.shutdown(socket.SHUT_RDWR)
        self._listener.close()

    def _accept(self):
        while True:
            connection, client = self._listener.accept()
            self.clients.append(client[0])
            in_background(self._serve, connection)

    def _serve(self, connection):
        with self.tls.wrap_socket(connection, server_side=True) if self.tls else connection as opened:
            self._handle(opened)


def echo_server(world, address, port):
    def echo(connection):
        while piece := connection.recv(65536):
            connection.sendall(piece)

    return TcpServer(world, address, port, echo)


def kept_alive_server(world, address, port, answer):
    """An HTTP/1.1 origin that answers each request on a connection at once, in one write, until the client asks it
    to close. `answer(path)` gives the content type and the body."""
    def serve(connection):
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        reader = connection.makefile("rb")
        while line := reader.readline():
            head = [line]
            while (header := reader.readline()).strip():
                head.append(header.lower())
            reader.read(sum(int(header.split(b":")[1]) for header in head if header.startswith(b"content-length:")))
            closing = b"connection: close\r\n" in head
            kind, body = answer(line.split()[1].decode())
            connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: %s\r\nContent-Length: %d\r\n%s\r\n"
                               % (kind, len(body), b"Connection: close\r\n" if closing else b"") + body)
            if closing:
                return

    return TcpServer(world, address, port, serve)


class UdpServer:
    """Answers each datagram with `answer(datagram)`, unless that is None. `clients` holds the senders' addresses."""

    def __init__(self, world, address, port, answer=lambda datagram: datagram):
        self.clients = []
        world.internet.add_address(address)
        with world.internet.entered():
            self._socket = socket.socket(family_of(address), socket.SOCK_DGRAM)
        self._socket.bind((address, port))
        in_background(self._serve, answer)
        world.keep(contextlib.closing(self))

    def close(self):
        with contextlib.suppress(OSError):
            self._socket.shutdown(socket.SHUT_RDWR)
        self._socket.close()

    def _serve(self, answer):
        while (received := self._socket.recvfrom(65536))[1]:
            datagram, sender = received
            self.clients.append(sender[0])
            if (reply := answer(datagram)) is not None:
                self._socket.sendto(reply, sender)


@dataclasses.dataclass
class Request:
    client: str
    head: list
    body: bytes


class WebServer(TcpServer):
    """Answers /bytes/N with payload(N), a request with a body with that body, the rest with the client's address."""

    def __init__(self, world, name, address, port=80, identity=None):
        self.name = name
        self.requests = []
        world.add_name(name, address)
        super().__init__(world, address, port, self._answer, identity)

    def url(self, path="/"):
        return f"{'https' if self.tls else 'http'}://{self.name}:{self.port}{path}"

    def _answer(self, connection):
        head = read_head(connection)
        lengths = [int(line.split(":")[1]) for line in head if line.lower().startswith("content-length:")]
        request = Request(connection.getpeername()[0], head, read_exactly(connection, sum(lengths)))
        self.requests.append(request)
        _, wants_bytes, size = head[0].split()[1].partition("/bytes/")
        body = payload(int(size)) if wants_bytes else request.body or request.client.encode()
        connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % len(body) + body)
