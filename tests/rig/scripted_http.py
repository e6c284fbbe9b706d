"""A web server inside the test's process that records what it is asked and can be made to misbehave."""

import dataclasses
import http.server
import json
import socket
import socketserver
import struct
import sys
import threading
import time
import urllib.parse


@dataclasses.dataclass
class Request:
    method: str
    target: str
    headers: dict  # in the order in which they came
    body: bytes
    client_address: str

    @property
    def path(self):
        return urllib.parse.urlsplit(self.target).path

    @property
    def parameters(self):
        """Those of the query and of a form, decoded."""
        is_form = self.headers.get("Content-Type") == "application/x-www-form-urlencoded"
        text = urllib.parse.urlsplit(self.target).query + "&" + (self.body.decode() if is_form else "")
        return dict(urllib.parse.parse_qsl(text, keep_blank_values=True))


@dataclasses.dataclass
class Reply:
    status: int = 200
    body: object = b""  # bytes, a text, or anything else as JSON
    headers: dict = dataclasses.field(default_factory=dict)

    def send(self, handler):
        body = self.body if isinstance(self.body, (bytes, str)) else json.dumps(self.body)
        body = body.encode() if isinstance(body, str) else body
        handler.send_response(self.status)
        for name, value in {"Content-Length": len(body), **self.headers}.items():
            handler.send_header(name, value)
        handler.end_headers()
        handler.wfile.write(body)


class Hang:
    """No answer, for as long as the client waits."""

    def send(self, handler):
        handler.rfile.read()
        handler.close_connection = True


@dataclasses.dataclass
class Reset:
    """These very bytes, then a TCP reset."""

    data: bytes = b""

    def send(self, handler):
        handler.wfile.write(self.data)
        handler.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        handler.close_connection = True


class HttpServer(socketserver.ThreadingTCPServer):
    """Listens on a host of a world until closed. `answer` turns a Request into a Reply, Hang or Reset."""

    allow_reuse_address = daemon_threads = True

    def __init__(self, host, address, port, answer, identity=None, clock=time.time):
        """`clock` gives the time, in seconds since 1970, that the Date headers tell."""
        self.clock = clock
        self.address_family = socket.AF_INET6 if ":" in address else socket.AF_INET
        self.answer = answer
        self._tls = identity and identity.server_context()
        self.closed = False
        with host.entered():
            super().__init__((address, port), _Handler)
        self.port = self.server_address[1]
        threading.Thread(target=self.serve_forever, args=[0.02], daemon=True).start()

    def close(self):
        self.closed = True
        self.shutdown()
        self.server_close()

    def finish_request(self, request, client_address):
        with self._tls.wrap_socket(request, server_side=True) if self._tls else request as connection:
            super().finish_request(connection, client_address)

    def handle_error(self, request, client_address):
        """Clients that refuse the certificate or hang up are part of the tests."""
        if not isinstance(sys.exc_info()[1], OSError):
            super().handle_error(request, client_address)


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    disable_nagle_algorithm = True

    def do_GET(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        request = Request(self.command, self.path, dict(self.headers), body, self.client_address[0])
        (Reset() if self.server.closed else self.server.answer(request)).send(self)

    do_POST = do_DELETE = do_PATCH = do_GET

    def date_time_string(self, timestamp=None):
        return super().date_time_string(self.server.clock() if timestamp is None else timestamp)

    def log_message(self, *_):
        pass
