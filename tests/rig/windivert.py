"""Feeds the WinDivert stand-in with the packets of real connections."""

import contextlib
import fcntl
import os
import select
import socket
import struct
import threading

STANDIN = ("127.0.0.1", 16099)
OUTBOUND, INBOUND = b"\0", b"\1"
TUNSETIFF = 0x400454CA
TUN_WITHOUT_PACKET_INFORMATION = 0x1001
APPLICATION_ADDRESSES = ["10.99.0.2/32", "fd00:99::2/128"]


class Diverter:
    """All that programs on `applications` send is captured as outbound, and what the client answers them as inbound.

    A host of their own keeps Linux from delivering the answers past the stand-in; drovel needs -e to serve it.
    """

    def __init__(self, world):
        self.applications = world.add_host("applications")
        self._near, self._far = _open_tun(self.applications), _open_tun(world.client)
        self.applications.ip(*(f"address add {address} dev divert" for address in APPLICATION_ADDRESSES),
                             "route add 0.0.0.0/0 dev divert", "route add ::/0 dev divert")
        world.client.ip(*(f"route add {address} dev divert" for address in APPLICATION_ADDRESSES))
        self._wire = socket.socket(type=socket.SOCK_DGRAM)
        self._closing = False
        self._thread = threading.Thread(target=self._carry)
        self._thread.start()
        world.keep(contextlib.closing(self))

    def close(self):
        self._closing = True
        self._thread.join()
        for end in (self._near, self._far, self._wire):
            end.close()

    def _carry(self):
        while not self._closing:
            for source in select.select([self._near, self._far, self._wire], [], [], 0.1)[0]:
                data = os.read(source.fileno(), 65536)
                if source is self._wire:
                    (self._far if data[:1] == OUTBOUND else self._near).write(data[1:])
                elif data[9 if data[0] >> 4 == 4 else 6] in (socket.IPPROTO_TCP, socket.IPPROTO_UDP):
                    self._wire.sendto((OUTBOUND if source is self._near else INBOUND) + data, STANDIN)


def _open_tun(host):
    with host.entered():
        device = open("/dev/net/tun", "r+b", buffering=0)
        fcntl.ioctl(device, TUNSETIFF, struct.pack("16sH", b"divert", TUN_WITHOUT_PACKET_INFORMATION))
    host.ip("link set divert up")
    return device
