"""Servers and connections as the API server lists them, for the rig's real engines."""

import base64
import json


def server(id, *connections, name=None, group="", state="online", **members):
    """`members` are further keys of the server's object, such as preferred="yes"."""
    return {"id": id, "name": name or id.title(), "group": group, "status": {"state": state},
            "timestamp": 1_700_000_000, "update": 3600, "connections": list(connections), **members}


def connection(id, type, lines=(), name=None, user="", password="", secrets=None, **members):
    """Each of `lines` is a line of the engine's configuration or a ready property. `secrets` maps names to bytes."""
    config = {"properties": properties(*lines), "secrets": [secret(*item) for item in (secrets or {}).items()]}
    authentication = {"authentication": {"user": user, "password": password}} if user or password else {}
    return {"id": id, "name": name or id.title(), "type": type, "config": config, **authentication, **members}


def shadowsocks(host, port, cipher, password, *lines, id="shadowsocks", **members):
    return connection(id, "shadowsocks", [f"remote {_endpoint(host, port)}", ";lumrel setproxy", *lines],
                      user=cipher, password=password, **members)


def sirrow(host, port, user, password, *lines, ca_file=None, id="sirrow", **members):
    """`ca_file` holds the certificates to trust for this server, such as an Authority's."""
    option, secrets = (" cert_file=ca.crt", {"ca.crt": ca_file.read_bytes()}) if ca_file else ("", None)
    return connection(id, "sirrow", [f"connect {_endpoint(host, port)}{option}", ";lumrel setproxy", *lines],
                      user=user, password=password, secrets=secrets, **members)


def openvpn(host, port, ca_file, user, password, *lines, protocol="udp", id="openvpn", **members):
    options = ["client", "dev tun", f"proto {protocol}", f"remote {host} {port}", "ca ca.crt", "auth-user-pass"]
    return connection(id, "openvpn", [*options, *lines], user=user, password=password,
                      secrets={"ca.crt": ca_file.read_bytes()}, **members)


def xray(configuration, *lines, id="xray", **members):
    return connection(id, "xray", [{"blob": json.dumps(configuration)}, *lines], **members)


def properties(*lines):
    return [line if isinstance(line, dict) else dict(zip(("key", "value"), line.partition(" ")[::2])) for line in lines]


def secret(file_name, data):
    return {"filename": file_name, "data": base64.b64encode(data).decode()}


def alert(id, type="info", title="Notice", content="Something to know."):
    return {"id": id, "type": type, "title": title, "content": content}


def _endpoint(host, port):
    return f"[{host}]:{port}" if ":" in host else f"{host}:{port}"
