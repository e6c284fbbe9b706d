"""Real OpenVPN and v2ray servers on a world's internet. Each knows what a client's configuration must say."""

import json

from .peers import PASSWORD, USERNAME

TUNNEL_TEST_ADDRESS = "10.255.0.1"
TUNNEL_CLIENTS = "10.255.0.0/24"


class OpenVpnServer:
    """Accepts USERNAME with `password`. In the tunnel it is TUNNEL_TEST_ADDRESS, and its clients are 10.255.0.x.

    With `ipv6` the tunnel carries IPv6 too, and the clients are fd00:255::x. With `own_exit` what the clients reach
    past the tunnel sees them come from the server's `address`, as behind a real one; else from their own."""

    def __init__(self, world, authority, name="openvpn.example", address="203.0.113.30", port=1194, password=PASSWORD,
                 push=("redirect-gateway def1",), ipv6=False, own_exit=False):
        self.address, self.port = address, port
        self.properties = ["client", "dev tun", f"remote {name} {port} udp", "nobind", "ca ca.crt",
                           "remote-cert-tls server", "auth-user-pass"]
        self.secrets = {"ca.crt": authority.certificate.read_bytes()}
        world.add_name(name, address)
        (account := world.folder / f"openvpn-{port}.account").write_text(f"{USERNAME}\n{password}\n")
        identity = authority.server(name)
        self.process = world.internet.spawn(
            "openvpn", "--dev", "tun", "--disable-dco", "--local", address, "--port", port, "--topology", "subnet",
            "--server", "10.255.0.0", "255.255.255.0", *(["--server-ipv6", "fd00:255::/64"] if ipv6 else []), "--ca", authority.certificate, "--cert", identity.certificate,
            "--key", identity.key, "--dh", "none", "--keepalive", 5, 60, "--verify-client-cert", "none", "--verb", 3,
            "--script-security", 2, "--tmp-dir", world.folder,
            "--auth-user-pass-verify", f"/usr/bin/cmp {account}", "via-file",
            *(word for option in push for word in ("--push", option)))
        self.process.wait_for_output("Initialization Sequence Completed")
        if own_exit:
            # Everything on the internet is this one host, so the clients' packets are taken in, not forwarded.
            world.internet.run("nft", "-f", "-", input=f"table ip openvpn_exit_{port} {{\n"
                               "chain exit { type nat hook input priority 100;\n"
                               f"ip saddr {TUNNEL_CLIENTS} ip daddr != {TUNNEL_CLIENTS} snat to {address}; }}\n}}\n")


class XrayServer:
    """v2ray with VLESS. `configuration` is the client's; what the server fetches comes from its `address`."""

    USER_ID = "5b1c0de5-7e57-4a11-b0b5-0123456789ab"

    def __init__(self, world, name="xray.example", address="203.0.113.31", port=8443):
        self.address, self.port = address, port
        user = {"id": self.USER_ID, "encryption": "none"}
        self.configuration = {"outbounds": [
            {"tag": "proxy", "protocol": "vless", "settings": {"vnext": [{"address": name, "port": port, "users": [user]}]}}]}
        world.add_name(name, address)
        (path := world.folder / f"v2ray-{port}.json").write_text(json.dumps({
            "inbounds": [{"listen": address, "port": port, "protocol": "vless",
                          "settings": {"clients": [{"id": self.USER_ID}], "decryption": "none"}}],
            "outbounds": [{"protocol": "freedom", "sendThrough": address}]}))
        self.process = world.internet.spawn("v2ray", "-config", path, port=port)
