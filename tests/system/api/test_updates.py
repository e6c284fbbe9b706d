"""Update cycles: what they fetch, when the next one comes, and what survives their failures."""

import gzip
import json
import time
import zlib

import pytest

from rig import api_catalog
from rig.api_server import envelope
from rig.scripted_http import Reply, Reset
from rig.usage import forget_peak, peak_kib, resident_kib

FORBIDDEN = Reply(403, headers={"X-Status-Reason": "token expired"})
REPLY_LIMIT = 54 << 20  # the largest reply body that the product takes
MB = 1 << 20


class Flood:
    """A reply whose body, blanks after the start of an INFO reply, is made as it is sent: `size` bytes once decoded,
    in chunks packed with gzip when asked."""

    def __init__(self, size, packed=False):
        self.size, self.packed = size, packed
        self.most_sent = 0  # to one request, counted before packing

    def send(self, handler):
        handler.send_response(200)
        if self.packed:
            handler.send_header("Content-Encoding", "gzip")
            handler.send_header("Transfer-Encoding", "chunked")
        else:
            handler.send_header("Content-Length", self.size)
        handler.end_headers()
        handler.close_connection = True
        packer, sent = zlib.compressobj(wbits=31), 0
        try:
            for piece in self._pieces():
                sent += len(piece)
                self.most_sent = max(self.most_sent, sent)
                handler.wfile.write(self._chunk(packer.compress(piece)) if self.packed else piece)
            if self.packed:
                handler.wfile.write(self._chunk(packer.flush()) + b"0\r\n\r\n")
        except OSError:
            pass  # the client hung up, as it should

    def _pieces(self):
        start = b'{"protoversion": "2017.07", "action": "info", "info": ['
        full, rest = divmod(self.size - len(start), MB)
        return [start, *[b" " * MB] * full, b" " * rest]

    @staticmethod
    def _chunk(data):
        return b"%x\r\n%s\r\n" % (len(data), data) if data else b""  # an empty one would end the body


@pytest.fixture
def client(client, api):
    api.info["global_properties"] = {"shared": api_catalog.properties("mtu 1400"), "forchina": []}
    api.info["global_secrets"] = {"keys": [api_catalog.secret("ca.crt", b"certificate")]}
    client.sign_in(api)
    return client


def test_the_timer_fetches_the_servers_again(api, client):
    api.servers = [api.servers[0], api_catalog.server("rome", *api.servers[0]["connections"], update=7200)]
    packed = gzip.compress(json.dumps(envelope("info", info=api.servers).body).encode())
    api.script("info", Reply(body=packed, headers={"Content-Encoding": "gzip"}))
    client.skip(seconds=3600)
    client.next("updated")

    stored = client.stored()
    assert [server["id"] for server in stored["servers"]] == client.status()["servers"] == ["oslo", "rome"]
    assert "Dropped servers: berlin" in client.log() and "Added servers: rome" in client.log()
    assert stored["selectedServerID"] == "oslo" and stored["shareAddress"] == "support@morvane.example"
    assert len(stored["globalProperties"]["forchina"]) > 4000 and "keys" in stored["globalSecrets"]


def test_broken_replies_back_off_and_leave_the_configuration_whole(api, client):
    stored = client.stored()
    good_template = {"a": api_catalog.properties("x y")}
    failures = [
        ("info", [Reply(200, '{"protoversion": "2017.07", "action": "in')], 48),
        ("info", [Reply(404)], 400),
        ("info", [Reply(503)], 500),
        ("info", [envelope("hello")], 2),
        ("info", [envelope("info", info=api.servers, global_properties={**good_template, "b": [1]})], 24),
        ("info", [envelope("info", info=api.servers, global_properties=good_template, global_secrets={"s": [1]})], 16),
        ("info", [envelope("info", info=[{"id": "oslo"}], global_properties=1)], 4),
        ("message", [envelope("message")], 54),
        ("info", [Reset()] * 3, 41),  # libcurl itself repeats a request on a kept connection
    ]
    wait = 3600
    for number, (action, replies, code) in enumerate(failures, 1):
        api.script(action, *replies)
        client.skip(seconds=wait)
        failure = client.next("update_failed", hurry=code == 41)
        client.wait_for_log("Retrying configuration fetch at", number)
        wait = 30 * number
        status = client.status()
        assert (failure["code"], status["state"], status["update_error"]) == (code, "ONLINE", failure["text"])
        assert client.waits(wait) and status["servers"] == ["berlin", "oslo"]
        assert client.stored() == stored

    client.skip(seconds=wait)
    client.next("updated")
    assert client.waits(3600) and client.status()["update_error"] == ""


def test_a_reply_too_large_fails_at_once_and_leaves_the_account_as_it_was(wine, api, client):
    stored = client.stored()
    for flood in (Flood(600 * MB, packed=True), Flood(800 * MB)):
        forget_peak(wine, "api_driver.exe")
        before = resident_kib(wine, "api_driver.exe")
        api.override("info", flood)
        client.update()
        failure = client.next("update_failed", hurry=True)
        api.override("info", None)

        assert "too large" in failure["text"]
        assert flood.packed or flood.most_sent < 2 * REPLY_LIMIT, "the transfer did not stop"
        assert (peak_kib(wine, "api_driver.exe") - before) * 1024 < 2 * REPLY_LIMIT
        status = client.status()
        assert (status["state"], status["servers"]) == ("ONLINE", ["berlin", "oslo"])
        assert client.stored() == stored
    client.update()
    client.next("updated")


def values_in(document):
    """As the product's reader counts them: every scalar, object and array."""
    members = document.values() if isinstance(document, dict) else document if isinstance(document, list) else ()
    return 1 + sum(map(values_in, members))


LARGE_ACCOUNT = 300  # seconds: such an update took 40 s under Wine on a busy machine, and over 60 on a busier one


def bounds_account(api):
    """As many servers of one connection each as the size bound lets in; their stored form holds more values still."""
    connection = api.servers[0]["connections"][0]
    size = len(json.dumps(api_catalog.server("oslo-000000", connection)))
    ids = [f"oslo-{number:06}" for number in range((REPLY_LIMIT - MB) // size)]
    api.servers = [api_catalog.server(id, connection) for id in ids]
    return ids


def test_an_account_at_the_bounds_of_a_reply_holds_every_server_after_a_restart(wine, api, client, start_client):
    """Reading it back after the restart costs no more memory than accepting and saving it did."""
    ids = bounds_account(api)
    reply = envelope("info", info=api.servers, **api.info).body
    assert 3_000_000 < values_in(reply) < 3_500_000  # the reply's bound on values
    forget_peak(wine, "api_driver.exe")
    before = resident_kib(wine, "api_driver.exe")
    client.update()
    client.next("updated", timeout=LARGE_ACCOUNT)  # once it is saved
    accepting = peak_kib(wine, "api_driver.exe") - before
    assert len(client.status()["servers"]) == len(ids)
    client.exit()

    api.go_down()
    again = start_client()
    again.providers()  # it runs
    forget_peak(wine, "api_driver.exe")
    before = resident_kib(wine, "api_driver.exe")
    again.restore()
    again.next("login_failed", hurry=True, timeout=LARGE_ACCOUNT)
    reading = peak_kib(wine, "api_driver.exe") - before
    print(f"\nabove the start: accepting and saving took {accepting >> 10} MiB at most, reading back {reading >> 10}")
    assert again.status()["servers"] == ids
    assert "unreadable" not in again.log()
    assert reading <= accepting / 2  # 1,051 MiB against 871 when the whole file was one tree


def test_a_quit_during_the_save_of_a_large_account_ends_at_once_and_leaves_a_whole_file(wine, api, client,
                                                                                         start_client):
    """The save of an account at the bounds of a reply takes many seconds; the quit does not wait for it, and the
    file that is left is the last one or the new one, whole."""
    ids = bounds_account(api)
    client.update()
    client.wait_until(lambda: client.log().count("Done fetching configuration") >= 2, timeout=LARGE_ACCOUNT)
    started = time.monotonic()  # the configuration is merged, and its save begins
    client.quit()
    quitting = time.monotonic() - started
    wine.kill("api_driver.exe")  # as the GUI ends its process once it has quit

    assert quitting < 5  # it waited for the save: 21 s
    api.go_down()
    again = start_client()
    again.restore()
    again.next("login_failed", hurry=True, timeout=LARGE_ACCOUNT)
    assert again.status()["servers"] in (["berlin", "oslo"], ids)
    assert "unreadable" not in again.log() and "cannot be" not in again.log()


NESTING = 8 << 20
WIDTH = REPLY_LIMIT - MB
INFO = b'{"protoversion": "2017.07", "action": "info", '
DEEP, WIDE = 4, 12  # times the decoded size: a real reply takes about 10, one of empty objects about 9; unbounded, 35


@pytest.mark.parametrize("body, most", [
    (b"[" * NESTING, DEEP),
    (INFO + b'"info": [' + b"[" * NESTING + b"]" * NESTING + b"]}", DEEP),
    (INFO + b'"global_properties": {"t": [' + b"{}," * (WIDTH // 3) + b'{}]}, "info": []}', WIDE),
    (INFO + b'"info": [[' + b"0," * (WIDTH // 2) + b"0]]}", WIDE),
    (INFO + b'"info": [' + b"{}," * (WIDTH // 3) + b"{}]}", WIDE),
], ids=["the whole reply", "one server", "wide properties", "one wide server", "millions of servers"])
def test_a_deeply_nested_or_wide_reply_is_corrupt_data_and_costs_little_memory(wine, api, client, body, most):
    """A few kilobytes of gzip that unfold into millions of levels of nesting, or of small values side by side."""
    stored = client.stored()
    forget_peak(wine, "api_driver.exe")
    before = resident_kib(wine, "api_driver.exe")
    api.script("info", Reply(body=gzip.compress(body), headers={"Content-Encoding": "gzip"}))
    client.update()
    failure = client.next("update_failed")

    assert failure["code"] == 48
    assert failure["text"] == f"API server returned corrupt data (could not be parsed as json): '{body[:256].decode()}...'"
    assert (peak_kib(wine, "api_driver.exe") - before) * 1024 < most * len(body)
    status = client.status()
    assert (status["state"], status["servers"]) == ("ONLINE", ["berlin", "oslo"])
    assert client.stored() == stored


def test_a_reply_with_one_bad_server_brings_the_others(api, client):
    api.servers[1]["status"] = None
    client.update()
    assert client.next("update_failed")["text"] == "Expected status dictionary [server id berlin]"
    status = client.status()
    assert (status["servers"], status["update_error"], status["user_update_pending"]) == (["oslo"], "", False)
    assert client.stored()["selectedServerID"] == "berlin"


def test_refusals_end_the_cycle_without_backing_off(api, client):
    for number, (reply, event, wait) in enumerate([
        (Reply(429, headers={"Retry-After": 5000}), "update_failed", 5000),
        (Reply(429, headers={"Retry-After": 60}), "update_failed", 3600),
        (Reply(430), "update_failed", 3600),
        (Reply(403, headers={"X-Suspension-Reason": "bittorrent"}), "suspended", 3600),
    ]):
        api.script(["message", "info"][number % 2], reply)
        client.update()
        client.next(event)
        status = client.status()
        assert (status["state"], status["update_error"], len(status["servers"])) == ("ONLINE", "", 2)
        assert client.waits(wait)
    assert status["suspension"] == 2


def test_an_expired_token_is_refreshed_once(api, client):
    api.access_tokens.clear()
    client.update()
    client.next("updated")
    assert len(api.received("refresh")) == 1

    api.override("info", FORBIDDEN)
    client.update()
    client.wait_for_log("Access refused again after a refreshed login; retrying later")
    assert len(api.received("refresh")) == 2


def test_refreshes_that_fail_after_a_good_message_back_off(api, client):
    api.script("info", FORBIDDEN)
    api.override("refresh", Reply(500))
    client.update()
    for attempt, wait in enumerate([30, 60, 90], 1):
        client.wait_for_log("Retrying login at", attempt)
        assert client.waits(wait)
        client.skip(seconds=wait)


def test_an_error_alert_withholds_the_servers_until_it_was_shown(api, client):
    api.alerts = [api_catalog.alert(3, title="News"), api_catalog.alert(7, "error", "Closed")]
    client.update()
    client.wait_for_log("Done fetching configuration", 2)
    assert client.status()["servers"] == client.stored()["servers"] == []
    assert len(api.received("info")) == 1

    assert client.show_alerts() == ["News", "Closed"]
    client.update()
    client.next("updated")
    assert api.received("message")[-1].parameters["last_id"] == "7"
    assert client.status()["servers"] == ["berlin", "oslo"] and client.stored()["alerts"] == []


def test_the_account_answers_while_a_withdrawn_connection_stops(api, client):
    client.connect()
    api.servers[1]["connections"] = [api_catalog.connection("other", "dns")]
    client.update()
    client.next("collect")
    assert client.status()["state"] == "UPDATING"
    client.disconnect()
    client.next("updated")


def test_a_request_for_named_servers_is_encoded_and_bounded(api, client):
    client.send_info(ids=["a&b", *(f"{number:030}" for number in range(100))][::-1])
    assert api.wait_for("info", 2).parameters["serverid"].split(",") == [f"{number:030}" for number in range(65)]
    client.send_info(ids=["c", "a&b"])
    assert api.wait_for("info", 3).target.endswith("&serverid=a%26b,c")
