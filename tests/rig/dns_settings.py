"""The DNS settings of a world's Windows that the helper changes: the adapter's servers and the split-DNS rules."""

import socket

from . import registry
from .servers import echo_server

INTERFACES = r"HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces"
SPLIT_DNS_RULES = r"HKLM\SYSTEM\CurrentControlSet\Services\Dnscache\Parameters\DnsPolicyConfig"
OLD_DNS = "OldDNS"  # the helper's record of the user's servers, in the folder that the GUI names
DNS_CLIENT = "Dnscache"

# A provider's server, on the world's internet, and those that the user has set by hand.
VPN_DNS, USERS_DNS = "203.0.113.53", "192.168.77.53,9.9.9.9"
TUN_DNS = "198.19.255.53"  # tun2proxy's, to which TUN mode sends every name


class Adapter:
    """Wine's WMI sets no DNS servers, so the helper falls back on the adapter's registry key, once there is one."""

    def __init__(self, wine):
        self._wine = wine
        guid = f"{{{socket.if_nametoindex('eth0'):08X}-0000-0000-0000-4E6574446576}}"  # as Wine makes it up
        self._key = f"{INTERFACES}\\{guid}"

    def set_servers(self, servers):
        registry.write(self._wine, {self._key: {"NameServer": servers}})

    def servers(self):
        return registry.read(self._wine, self._key)["NameServer"]


def install_dns_client(wine):
    """Wine has no DNS client service, which the helper tells of the servers that it writes into the registry."""
    if wine.run("sc", "query", DNS_CLIENT).returncode != 0:
        program = wine.install("dnscache.exe", folder=wine.drive_c / "windows/system32")
        wine.run("sc", "create", DNS_CLIENT, "binpath=", program, check=True)
    wine.run("net", "start", DNS_CLIENT)


def stop_dns_client(wine):
    wine.run("net", "stop", DNS_CLIENT, check=True)


def vpn_dns_server(world):
    """Answers the helper's check that VPN_DNS can be reached, which it makes before it sets the server."""
    return echo_server(world, VPN_DNS, 53)


def split_dns(wine):
    """The rules' listing, or "" when there is none."""
    listing = wine.run("reg", "query", SPLIT_DNS_RULES, "/s").stdout
    return listing if "GenericDNSServers" in listing else ""


def old_dns_records(wine):
    return list(wine.drive_c.glob(f"users/*/Temp/**/{OLD_DNS}"))
