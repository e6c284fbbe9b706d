"""The stand-in for IP Helper, whose route calls read, change and watch the world's real routing table."""

from pathlib import Path

WINE_LIBRARY = Path("/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/iphlpapi.dll")
BUILTIN_MARK = b"Wine builtin DLL"


def install_ip_helper(wine, folder=None):
    """Takes effect for the programs of that folder, by default the product's.

    Whatever runs a connectivity trace needs it: pings that are left pending hang Wine's own IP Helper.
    """
    stand_in = wine.install("iphlpapi.dll", folder=folder)
    # Without its mark Wine takes the copy for an ordinary DLL, whatever it is called.
    copy = WINE_LIBRARY.read_bytes().replace(BUILTIN_MARK, bytes(len(BUILTIN_MARK)), 1)
    stand_in.with_name("wine_iphlpapi.dll").write_bytes(copy)
