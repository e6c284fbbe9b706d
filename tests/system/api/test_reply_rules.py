"""The regex rules of a reply cost it a bounded amount of work, and never hold the account when it is told to stop."""

import gzip
import json
import time

import pytest

from rig.api_server import envelope
from rig.scripted_http import Reply


def rule(value, expression):
    return {"key": "slow", "value": value, "rule": {"type": "regex", "expression": expression}}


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
