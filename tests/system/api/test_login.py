"""Signing in and out."""

import hashlib
import re
import urllib.parse

import pytest

from rig import api_catalog
from rig.api_server import PASSWORD, USERNAME, ApiServer, action_of, build_setting
from rig.scripted_http import Hang, Reply

SUSPENDED = Reply(403, headers={"X-Suspension-Reason": "invoice_overdue", "X-Status-Reason": "Please pay."})


def test_a_password_login_sends_exactly_these_requests(api, client):
    api.passwords = {"a+b&c": "pä ss%"}
    client.sign_in(api, username="a+b&c", password="pä ss%")

    digest = hashlib.sha256("pepperpä ss%".encode()).hexdigest()
    assert [(request.method, request.target, request.body.decode()) for request in api.requests] == [
        ("GET", "/api/lumrel?action=hello&protoversion=2017.07&username=a%2Bb%26c", ""),
        ("POST", "/api/lumrel",
         f"grant_type=password&username=a%2Bb%26c&password={digest}&action=login&protoversion=2017.07"),
        ("GET", "/api/lumrel?action=message&protoversion=2017.07&last_id=0", ""),
        ("GET", "/api/lumrel?action=info&protoversion=2017.07", ""),
    ]
    headers = api.requests[-1].headers
    assert re.fullmatch(r"com\.zembric\.lumrel/1\.48\.0 \(Windows 10\.0\.\d+\)", headers.pop("User-Agent"))
    assert re.fullmatch(r"[0-9a-fA-F-]{36}", headers.pop("X-Device-ID"))
    assert headers.pop("X-Device-Name") and headers.pop("Host")
    assert headers == {"Accept": "application/json", "Accept-Encoding": "gzip", "Accept-Language": "en_US",
                       "Authorization": "Bearer " + min(api.access_tokens), "Content-Type": "application/json"}

    status = client.status()
    assert (status["state"], status["name"], status["servers"]) == ("ONLINE", "Morvane", ["berlin", "oslo"])
    assert (status["expiry"], status["thresholds"]) == (api.expiry_date, [80, 160, 320])
    assert client.waits(3600) and client.events_named("logged_in")
    assert re.search(r"next fetch at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d \+0000\n", client.log())


def test_the_password_is_sent_as_the_server_asks(api, client):
    for number, name in enumerate(["sha1", "sha512", "md5", "none"]):
        api.hello.update(authentication={"hash": name, "salt": "s&"}, identification=f"provider{number}")
        client.sign_in(api)
    assert api.received("login")[-1].parameters["password"] == "s&" + PASSWORD


def test_a_restart_lists_the_servers_without_the_api_and_logs_in_with_the_token(world, api, start_client):
    first_run = start_client()
    first_run.sign_in(api)
    token = first_run.status()["refresh_token"]
    first_run.exit()

    api.go_down()
    client = start_client()
    client.restore()
    assert client.next("login_failed", hurry=True)["code"] == 41
    assert client.status()["servers"] == ["berlin", "oslo"]

    api.listen(world, world.client, "127.0.0.1", urllib.parse.urlsplit(api.url).port)
    client.skip(seconds=30)
    client.next("updated")
    assert api.wait_for("refresh").body.decode() == \
        f"refresh_token={token.removesuffix('+/=')}%2B%2F%3D&action=refresh&protoversion=2017.07"
    assert len(api.received("login")) == 1
    assert client.providers()[0]["refreshToken"] == client.status()["refresh_token"] != token


def test_the_raw_log_holds_no_secret(api, client):
    key_file = api_catalog.secret("client.key", b"private key bytes")
    api.info["global_secrets"] = {"keys": [key_file]}
    api.servers.append(api_catalog.server("rome", api_catalog.xray({"outbounds": [{"id": "xray-user-id"}]})))
    client.set_switch(key="logRawProtocolTransmission", on=True)
    client.sign_in(api)

    log = client.log()
    assert "Sent request to 127.0.0.1" in log and '"title": "Morvane"' in log and "vpn.example:8388" in log
    tokens = [token.removesuffix("+/=") for token in api.access_tokens | api.refresh_tokens]
    digest = api.wait_for("login").parameters["password"]
    for secret in (PASSWORD, digest, *tokens, "tunnel-password", key_file["data"], "xray-user-id"):
        assert secret not in log


@pytest.mark.parametrize("action, reply, code, state", [
    ("hello", Reply(410, headers={"X-Version-Too-Old": "Update"}), 410, "OFFLINE"),
    ("hello", Reply(200, "<html>"), 48, "LOGGING IN"),
    ("login", Reply(429, headers={"X-Login-Cleanup-URL": "https://a.example/Logins"}), 429, "OFFLINE"),
    ("login", SUSPENDED, 57, "OFFLINE"),
    ("login", Reply(430), 430, "LOGGING IN"),
], ids=["outdated", "corrupt", "too many logins", "suspended", "device limit"])
def test_a_refused_login_is_reported_and_retried_only_when_that_can_help(api, client, action, reply, code, state):
    api.script(action, reply)
    client.start_login(api)
    assert client.next("login_failed")["code"] == code
    if state == "OFFLINE":
        client.wait_until(lambda: client.status()["state"] == "OFFLINE")
        assert client.status()["retry_in"] is None
    else:
        client.wait_for_log("Retrying login at")
        client.skip(seconds=30)
        client.next("updated")


def test_a_wrong_password_is_left_to_the_application(api, client):
    client.start_login(api, password="wrong")
    assert client.next("login_failed") == {
        "event": "login_failed", "code": 403,
        "text": "Please verify you've entered a valid username/password combination"}
    client.logout()
    client.next("logged_out")
    assert "Retrying login" not in client.log() and not api.received("logout")


def test_failed_logins_back_off_and_obey_a_hold_off(api, client):
    api.script("hello", Reply(500), Reply(500), Reply(429, headers={"Retry-After": 600}))
    client.start_login(api)
    for attempt, wait in enumerate([30, 60, 600], 1):
        client.wait_for_log("Retrying login at", attempt)
        assert client.waits(wait)
        client.skip(seconds=wait)
    client.next("updated")
    assert "Logging in too quickly; retrying in 600 seconds" in client.log()
    assert len(client.events_named("login_failed")) == 2
    assert client.status()["url"] == api.url, "an unbranded account stays with its own server"


def test_an_insecure_url_gets_no_request(client):
    client.add_account(URL="http://localhost:80@other.example/", username=USERNAME, password=PASSWORD)
    assert client.next("login_failed")["code"] == 42
    assert "LIBCURL" not in client.log()


def test_nothing_is_sent_until_there_is_a_network(api, client):
    client.set_online(online=False)
    client.start_login(api)
    for _ in range(5):
        client.skip(seconds=2)
    assert (client.status()["state"], api.requests) == ("LOGGING IN", [])
    client.set_online(online=True)
    client.next("updated", hurry=True)


def test_a_suspended_account_keeps_its_token_and_tries_again_when_asked(api, client):
    api.refresh_tokens.add("kept")
    api.script("refresh", SUSPENDED, SUSPENDED)
    client.start_login(api, password="", refreshToken="kept")
    assert client.next("suspended") == {"event": "suspended", "text": "Please pay.", "changed": True}
    assert client.status()["suspension"] == 1 and client.waits(1800)

    client.update()
    assert not client.next("suspended")["changed"]
    client.update()
    client.next("updated")
    assert client.status()["suspension"] == 0


def test_a_branded_account_moves_through_the_built_in_hosts(provider, start_client):
    hosts = build_setting("kApiHosts")
    provider.script("hello", Reply(502))
    client = start_client()
    client.add_account(username=USERNAME, password=PASSWORD, branded=True)
    client.next("login_failed")
    client.skip(seconds=30)
    client.next("updated")
    assert [request.headers["Host"] for request in provider.received("hello")] == hosts[:2]
    assert client.providers()[0]["URL"] == f"https://{hosts[1]}/api/lumrel"
    client.exit()

    # The next run begins where this one ended. An account that only asks where to sign up moves on too.
    provider.script("registrationurl", Reply(500), Reply(500))
    client = start_client()
    client.add_account(active=False)
    client.request_registration_url()
    client.next("registration_url")
    assert [request.headers["Host"] for request in provider.received("registrationurl")] == [*hosts[1:], hosts[0]]
    assert client.status()["registration_url"] == provider.registration_url

    provider.override("registrationurl", Reply(500))
    client.request_registration_url()
    client.next("registration_url")
    assert (len(provider.received("registrationurl")), client.status()["registration_url"]) == (3 + 10, "")


@pytest.mark.parametrize("status, is_stored", [(301, True), (307, False)])
def test_a_redirect_moves_the_account(world, api, client, status, is_stored):
    moved = ApiServer.on_loopback(world)
    api.script("hello", Reply(status, headers={"Location": moved.url + "?action=hello#top"}))
    moved.script("login", Hang())
    client.start_login(api)
    moved.wait_for("login")
    assert client.status()["url"] == moved.url
    assert client.providers()[0]["URL"] == (moved.url if is_stored else api.url)


def test_insecure_and_endless_redirects_are_refused(provider, client):
    provider.script("hello", Reply(301, headers={"Location": "http://localhost/api"}))
    provider.override("hello", Reply(302, headers={"Location": provider.url}))
    client.start_login(provider)
    assert client.next("login_failed")["code"] == 56
    assert "Ignoring redirect to insecure (non-https) API server URL http://localhost/api" in client.log()

    client.skip(seconds=30)
    assert client.next("login_failed")["code"] == 307
    assert len(provider.received("hello")) == 1 + 15
    assert client.status()["url"] == provider.url


def test_a_second_login_to_one_account_gives_way_or_revives_it(api, client):
    client.sign_in(api)
    client.start_login(api)
    assert client.next("box")["text"].endswith("Duplicate account will be removed.\n\nCode V34A37")
    assert client.next("login_failed")["code"] == 1005
    client.release(account=1)

    client.logout()
    client.next("logged_out")
    api.passwords[USERNAME] = "changed"
    client.start_login(api, password="changed")
    client.next("forget")
    client.next("updated")
    assert client.status(account=0)["servers"] == ["berlin", "oslo"]


@pytest.mark.parametrize("online", [True, False], ids=["online", "offline"])
def test_a_logout_leaves_nothing_of_the_account(wine, api, client, online):
    client.sign_in(api)
    file = wine.app_data / "lumrel/Morvane" / client.providers()[0]["filename"]
    api.script("info", Hang())
    client.update()
    api.wait_for("info", 2)

    client.set_online(online=online)
    client.logout()
    client.next("logged_out")
    status = client.status()
    assert (status["state"], status["servers"], status["refresh_token"]) == ("OFFLINE", [], "")
    assert client.providers() == [] and not file.exists()
    assert action_of(api.requests[-1]) == ("logout" if online else "info")
    assert len(api.access_tokens) == (0 if online else 1)


def test_quitting_and_releasing_do_not_wait_for_a_hanging_server(api, client):
    api.override("hello", Hang())
    client.start_login(api)
    client.start_login(api, username="bob")
    api.wait_for("hello", 2)
    client.release(account=1)
    client.quit()
    client.fetch(url=api.url)
    client.cancel_fetches()
    assert client.events() == [] and len(api.requests) == 2
    assert "Operation too slow" not in client.log()
    client.exit()
