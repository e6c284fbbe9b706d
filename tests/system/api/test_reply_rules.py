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
# Compiles to 59 KB, and matches in two steps.
COSTLY_COMPILE = rule("a", "a|(?:(?:(?:b{9}){9}){9}){30}")
# Caseless classes of all characters, 120 ms each to compile, where nothing of ECMAScript's grammar without flags is
# caseless.
CASELESS_CLASSES = rule("a" * 18, "(?i)" + "[\\u0001-\U0010FFFF]" * 18)
TOO_COSTLY = "Checking the rules of the reply takes too long; it stopped at property 'slow' [INFO]"


def slow_reply(api, count, slow=SLOW):
    body = json.dumps(envelope("info", info=api.servers, global_properties={"slow": [slow] * count}).body).encode()
    return gzip.compress(body)


@pytest.fixture
def client(client, api):
    client.sign_in(api)
    return client


@pytest.mark.parametrize("slow, count", [(SLOW, 1000), (LONG_SCANS, 1), (COSTLY_COMPILE, 10_000)],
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


# Rules in PCRE2's own syntax, which PCRE2 had been given as they came, and a class of many members that PCRE2 reads
# one by one for each character of a value.
LISTED = "".join(chr(0x101 + number) for number in range(124))
OUTSIDE_THE_GRAMMAR = {
    "grapheme clusters": [rule("\U0001F1E6" * 160_000, r"\X*")],  # 87 s
    "recursion": [rule("\u4e00" * (16 * 2**20 // 3), f"(?:(?1)(*F)|){{1000}}([^{LISTED[:113]}]*+)")],  # 336 s
    "caseless classes": [rule("~" * 14, "(?i)" + "[\\x{10ffff}-\U0010FFFF]" * 14)] * 1000,  # 66 s
    "caseless classes of all": [CASELESS_CLASSES] * 1000,
}
MANY_MEMBERS = [rule("\u07ff" * 150_000, f"[^{LISTED}]*")] * 100  # 4.4 s, taken
# The same read by a lazy repeat, which takes each character when the end of the expression fails: 2.7 s, taken.
LAZY_MANY_MEMBERS = [rule("\u07ff" * 150_000, f"[^{LISTED[:120]}]*?")] * 100
CONFLICTS = "Received invalid option rule; conflicts with default value[global connection template slow] [INFO]"


def reply_of(api, properties):
    body = json.dumps(envelope("info", info=api.servers, global_properties={"slow": properties}).body,
                      ensure_ascii=False).encode()
    return Reply(body=gzip.compress(body), headers={"Content-Encoding": "gzip"})


@pytest.mark.parametrize("properties", OUTSIDE_THE_GRAMMAR.values(), ids=OUTSIDE_THE_GRAMMAR.keys())
def test_a_rule_outside_the_grammar_of_expressions_conflicts_with_its_default_at_once(api, client, properties):
    api.script("info", reply_of(api, properties))
    started = time.monotonic()
    client.update()
    failure = client.next("update_failed")

    assert time.monotonic() - started < 10  # unbounded: 87 s, 336 s, 66 s
    assert (failure["code"], failure["text"]) == (29, CONFLICTS)
    assert client.status()["servers"] == ["berlin", "oslo"]


@pytest.mark.parametrize("properties", [MANY_MEMBERS, LAZY_MANY_MEMBERS], ids=["greedy", "lazy"])
def test_a_class_of_many_members_pays_for_each_of_them(api, client, properties):
    api.script("info", reply_of(api, properties))
    started = time.monotonic()
    client.update()
    failure = client.next("update_failed")

    assert time.monotonic() - started < 10
    assert failure["code"] == 48 and "Checking the rules of the reply takes too long" in client.log()
    assert client.status()["servers"] == ["berlin", "oslo"]


def seconds_to_quit_while_reading(api, client, properties):
    """How long a quit takes while a reply of these properties is being read."""
    api.script("info", reply_of(api, properties))
    asked = len(api.received("info"))
    client.update()
    api.wait_for("info", asked + 1)
    time.sleep(0.5)  # the reply is on its way, and its reading follows
    started = time.monotonic()
    client.quit()
    return time.monotonic() - started


@pytest.mark.parametrize("properties", [*OUTSIDE_THE_GRAMMAR.values(), MANY_MEMBERS],
                         ids=[*OUTSIDE_THE_GRAMMAR.keys(), "many members"])
def test_a_quit_while_the_rules_are_read_ends_at_once(api, client, properties):
    assert seconds_to_quit_while_reading(api, client, properties) < 10  # unbounded: 88 s, 341 s


# A counted repeat of a group, which PCRE2 writes out as copies nested each in the one before: leaving them between
# two items took time in proportion to their number. 90 s and 9 s.
NESTED_COPIES = {
    "twenty of 1,500 copies": [rule("ai", "(?:a?){1,1500}|ai")] * 20,
    "one of 2,000 copies": [rule("ai", "(?:a?){1,2000}")],
}


def updates_ended(client):
    return len(client.events_named("updated")) + len(client.events_named("update_failed"))


# A back-reference repeated in a repeat compares the rest of the value at each turn, and a compile of copies of a
# group that may match nothing took time in their square: 16.6 s, 39.2 s and 9.4 s.
HIDDEN_WORK = {
    "turns of a back-reference": [rule("a" * 65_535, r"(?:(a)\1{65535}|a)*")],
    "copies of nothing": [rule("a", "a?(|){0,240}")] * 58_000,
    "copies of an optional group": [rule("a", "(?:a?){1,240}")] * 51_000,
}
AT_THE_CEILING = "of processor time; it stopped at property"


@pytest.mark.parametrize("properties", [*NESTED_COPIES.values(), *HIDDEN_WORK.values()],
                         ids=[*NESTED_COPIES.keys(), *HIDDEN_WORK.keys()])
def test_a_reply_of_nested_copies_ends_within_seconds_and_a_quit_in_it_at_once(api, client, properties):
    api.script("info", reply_of(api, properties))
    ended = updates_ended(client)
    started = time.monotonic()
    client.update()
    client.wait_until(lambda: updates_ended(client) > ended, timeout=120)  # taken or refused
    assert time.monotonic() - started < 10  # 90.8 s, 9.3 s, 16.6 s, 39.2 s and 9.4 s
    assert AT_THE_CEILING not in client.log(), "the count let it run to the ceiling"

    assert seconds_to_quit_while_reading(api, client, properties) < 2


# Lists counted past the limit of nesting, of a group that cannot match nothing: a copy that the matcher enters takes a
# character of the value, so that they cost what the value's length does.
COUNTED_LISTS = [
    rule(",1,22,333", r"(?:,\d+){0,300}", key="ports"),
    rule(",".join(str(number) for number in range(300)), r"^\d+(?:,\d+){0,299}$", key="ids"),
    rule("de-fra-017.vpn.example.net", r"(?:[a-z0-9-]+\.){1,400}[a-z]+", key="host"),
]


def test_a_reply_of_lists_counted_past_the_nesting_is_taken(api, client):
    api.script("info", reply_of(api, COUNTED_LISTS))
    client.update()
    client.next("updated")

    assert client.status()["update_error"] == ""
    assert "conflicts with default value" not in client.log()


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
