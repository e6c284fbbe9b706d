"""Talks to the hidden window of tunshim, twinrun or haltmere, as the helper service and Windows do."""

from .paths import built

WM_CLOSE = 0x10
WM_ENDSESSION = 0x16


def send_message(wine, window_class, message, wparam=0):
    wine.run(built("puppet.exe"), "send", window_class, message, wparam, check=True)
