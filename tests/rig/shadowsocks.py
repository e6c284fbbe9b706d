"""A Shadowsocks server that passes half-closes on, which ss-server does not."""

import hashlib
import itertools
import os
import socket

from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives.hashes import SHA1
from cryptography.hazmat.primitives.kdf.hkdf import HKDF

from .drovel import read_socks_address
from .peers import PASSWORD
from .servers import TcpServer, read_exactly, splice

LARGEST_CHUNK = 0x3FFF
TAG_SIZE = 16


class SealedConnection:
    """Looks like a socket."""

    def __init__(self, connection):
        self.shutdown = connection.shutdown
        self._connection = connection
        self._open = self._stepper(read_exactly(connection, 32), ChaCha20Poly1305.decrypt)
        connection.sendall(salt := os.urandom(32))
        self._seal = self._stepper(salt, ChaCha20Poly1305.encrypt)
        self._unread = b""

    def recv(self, count):
        if not self._unread and self._connection.recv(1, socket.MSG_PEEK):
            length = int.from_bytes(self._open(read_exactly(self._connection, 2 + TAG_SIZE)), "big")
            self._unread = self._open(read_exactly(self._connection, length + TAG_SIZE))
        piece, self._unread = self._unread[:count], self._unread[count:]
        return piece

    def sendall(self, data):
        for start in range(0, len(data), LARGEST_CHUNK):
            chunk = data[start:start + LARGEST_CHUNK]
            self._connection.sendall(self._seal(len(chunk).to_bytes(2, "big")) + self._seal(chunk))

    @staticmethod
    def _stepper(salt, operation):
        first = hashlib.md5(PASSWORD.encode()).digest()
        master = first + hashlib.md5(first + PASSWORD.encode()).digest()
        cipher = ChaCha20Poly1305(HKDF(SHA1(), 32, salt, b"ss-subkey").derive(master))
        nonces = (number.to_bytes(12, "little") for number in itertools.count())
        return lambda data: operation(cipher, next(nonces), data, None)


def patient_shadowsocks_server(world, address="203.0.113.25", port=8389):
    """Returns its URI."""
    def serve(connection):
        sealed = SealedConnection(connection)
        with socket.create_connection(read_socks_address(sealed)) as target:
            splice(sealed, target)

    TcpServer(world, address, port, serve)
    return f"shadowsocks://chacha20-ietf-poly1305:{PASSWORD}@{address}:{port}"
