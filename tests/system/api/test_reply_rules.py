"""The regex rules of a reply cost it a bounded amount of work, and never hold the account when it is told to stop."""

import gzip
import json
import time

import pytest

from rig import api_catalog
from rig.api_server import envelope
from rig.scripted_http import Reply


def rule(value, expression, key="slow"):
    return {"key": key, "value": value, "rule": {"type": "regex", "expression": expression}}


# About a million steps of matching each: 35 ms under Wine.
SLOW = rule("a" * 19, "(a?){19}a{19}")
# Each step scans 65,535 characters: 3 million steps, some minutes.
LONG_SCANS = rule("a" * (65_535 * 20 + 1), "(?:a{65535}|a{65535}){20}")
# 120 ms to compile, and a few steps to match.
COSTLY_COMPILE = rule("a" * 18, "(?i)" + "[\\u0001-\U0010FFFF]" * 18)
TOO_COSTLY = "Checking the rules of the reply takes too long; it stopped at property 'slow' [INFO]"


def slow_reply(api, count, slow=SLOW):
    body = json.dumps(envelope("info", info=api.servers, global_properties={"slow": [slow] * count}).body).encode()
    return gzip.compress(body)


@pytest.fixture
def client(client, api):
    client.sign_in(api)
    return client


@pytest.mark.parametrize("slow, count", [(SLOW, 1000), (LONG_SCANS, 1), (COSTLY_COMPILE, 1000)],
                         ids=["slow matches", "long scans", "costly compiles"])
def test_a_reply_of_slow_rules_fails_within_seconds(api, client, slow, count):
    packed = slow_reply(api, count, slow)
    assert len(packed) < 4096
    api.script("info", Reply(body=packed, headers={"Content-Encoding": "gzip"}))
    started = time.monotonic()
    client.update()
    failure = client.next("update_failed")

    assert time.monotonic() - started < 10  # unbounded: 35 s, minutes, 2 minutes
    assert failure["code"] == 48 and TOO_COSTLY in client.log()
    assert client.status()["servers"] == ["berlin", "oslo"]


@pytest.mark.parametrize("stop, ended", [("quit", None), ("logout", "logged_out")])
def test_stopping_the_account_while_it_checks_rules_returns_at_once(api, client, stop, ended):
    client.set_switch(key="logRawProtocolTransmission", on=True)
    api.script("info", Reply(body=slow_reply(api, 20_000), headers={"Content-Encoding": "gzip"}))
    client.update()
    client.wait_for_log(SLOW["rule"]["expression"])  # the reply arrived, and its reading begins
    started = time.monotonic()
    getattr(client, stop)()
    if ended:
        client.next(ended)

    assert time.monotonic() - started < 10  # unbounded, 12 minutes
    assert TOO_COSTLY not in client.log(), "the reading ran into its budget before it saw the stop"


# Options of a provider's connections, each checked by a rule: lists of address ranges and resolvers, a host name, a
# port, and rules of the other kinds.
OCTET = "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])"
ADDRESS = OCTET + r"(\." + OCTET + "){3}"
RANGE = ADDRESS + "/(3[0-2]|[12]?[0-9])"
BYPASS = rule(",".join([f"10.{number}.0.0/16" for number in range(10)] + ["192.168.0.0/16", "172.16.0.0/12"]),
              f"{RANGE}(,{RANGE})*", key="bypass")
RESOLVERS = rule("10.8.0.1,10.8.0.2,9.9.9.9", f"{ADDRESS}(,{ADDRESS})*", key="dns")
HOST = rule("de-fra-017.vpn.example.net", r"([a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?\.)+[a-z]{2,63}", key="host")
PORT = rule("1194", "[1-9][0-9]{0,4}", key="port")
MTU = {"key": "mtu", "value": "1400", "rule": {"type": "range", "from": 576, "to": 9000}}
PROTO = {"key": "proto", "value": "udp", "rule": {"type": "set", "set": ["udp", "tcp"]}}


def provider_reply(options):
    """1,000 servers of three connections, and the account's 50 options of regex rules and 50 of range rules."""
    account = []
    for number in range(50):
        account.append(rule("on", "on|off|auto", key=f"option{number}"))
        account.append({"key": f"level{number}", "value": str(number), "rule": {"type": "range", "from": 0, "to": 100}})
    servers = [api_catalog.server(f"s{number:04}", *(
        api_catalog.connection(id, "openvpn", ["client", "dev tun", *options], global_properties=["account"])
        for id in ("udp", "tcp", "alt"))) for number in range(1000)]
    body = json.dumps(envelope("info", info=servers, global_properties={"account": account}).body).encode()
    return gzip.compress(body)


@pytest.mark.parametrize("options", [[BYPASS], [PORT, HOST, RESOLVERS, BYPASS, MTU, PROTO]],
                         ids=["bypass lists", "four rules and two plain"])
def test_a_providers_reply_of_checked_options_is_taken(api, client, options):
    packed = provider_reply(options)
    assert len(packed) < 64 * 1024
    api.script("info", Reply(body=packed, headers={"Content-Encoding": "gzip"}))
    client.update()
    client.next("updated")

    assert len(client.status()["servers"]) == 1000 and client.status()["update_error"] == ""
    assert "Checking the rules of the reply" not in client.log()


def test_a_refused_reply_says_what_was_wrong_with_it(api, client):
    api.script("info", Reply(body=slow_reply(api, 1000), headers={"Content-Encoding": "gzip"}))
    client.update()
    failure = client.next("update_failed")

    text = client.status()["update_error"]
    assert "more matching work than one reply may" in text and "nothing of it was used" in text
    assert "parsed as json" not in text and failure["code"] == 48
    assert f"Warning: {text}. Will retry in" in client.log()  # the log says it as the status does
    assert client.status()["servers"] == ["berlin", "oslo"]
