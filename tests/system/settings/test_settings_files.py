"""The settings files as other programs, other starts and crashes meet them."""

import json
import random
import time

import pytest

from rig import built
from rig.settings_files import SettingsFiles

RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"


@pytest.fixture
def settings(wine):
    return SettingsFiles(wine)


def test_openssl_reads_what_the_product_wrote_and_nothing_secret_shows(settings):
    settings.drive("use-known-password")
    assert settings.drive("sign-in").stdout == "saved\n"

    assert settings.key.hex() == "478dc88f6039b7400725c7e2a126faef"
    assert settings.credentials() == [{"username": "zoë", "password": "hunter-two", "url": "id-1"}]
    assert settings.providers()[0]["refreshToken"] == "token-of-zoe"
    assert settings.configuration() == {"selectedServerID": "oslo"}
    everything = b"".join(path.read_bytes() for path in settings.folder.iterdir())
    for secret in ("hunter-two", "token-of-zoe", "abcdefghijklmnop"):
        assert secret.encode() not in everything and secret.encode("utf-16-le") not in everything


def test_the_product_reads_what_openssl_wrote(settings):
    entry = settings.add_account("https://api.example/", "zoë", "plain-token", password="pässword",
                                 configuration={"servers": [1]}, identification="id-1")
    settings.set_values(EnableHaltmere=True)

    found = json.loads(settings.drive("show-account").stdout)
    assert found == {"providers": [entry], "password": "pässword", "configuration": {"servers": [1]}}
    assert settings.values()["EnableHaltmere"]
    assert b"plain-token" not in (settings.folder / "provider_configuration.json").read_bytes()


def test_a_process_killed_while_saving_leaves_whole_files(wine, settings):
    settings.drive("start")
    for _ in range(12):
        saver = wine.spawn(built("settings_driver.exe"), "save-forever")
        saver.wait_for_output("saved")
        time.sleep(random.uniform(0, 0.05))
        saver.stop()
        wine.wait_until_gone("settings_driver.exe")
        assert len(settings.values()["Filler"]) == 1 << 19
        assert len(settings.credentials()[0]["password"]) == 1 << 17
    settings.drive("start")
    assert not [path.name for path in settings.folder.iterdir() if path.suffix.lower() == ".tmp"]


def test_erasing_is_final_and_reported_truthfully(settings):
    settings.drive("sign-in")
    log = settings.drive("erase-while-locked").stderr
    assert "accounts.json: error code 32" in log and "Settings erased" not in log
    assert [path.name for path in settings.folder.iterdir()] == ["accounts.json"]

    result = settings.drive("erase-and-go-on")
    assert result.stdout == "saved\n" and result.stderr.count("Settings erased") == 1
    assert [path.name for path in settings.folder.iterdir()] == ["accounts.json.unreadable"]


def test_the_run_value_is_quoted_and_follows_the_program_at_its_first_start(wine):
    def run_value():
        return wine.run("reg", "query", RUN_KEY, "/v", "LUMREL").stdout.partition("REG_SZ")[2].strip()

    program = wine.install("settings_driver.exe")
    wine.run("reg", "add", RUN_KEY, "/v", "LUMREL", "/d", r"C:\old.exe", check=True)
    wine.run(program, "start", check=True)
    assert run_value() == r'"C:\Program Files\Velquin\settings_driver.exe"'
    wine.run(program, "toggle-run-at-startup", check=True)
    assert run_value() == ""
