"""The helper client against the real service."""

import pytest

from rig import wait_for
from rig.certificates import Authority
from rig.helper_pipe import Command
from rig.helper_service import PROGRAM, SERVICE, HelperService, sign
from rig.paths import built
from rig.world import ROUTER_IPV4

READY = "VPN helper ready after"
FLOODING_PROGRAMS = 16


@pytest.fixture
def service(wine):
    wine.install("com.zembric.haltmere.exe")
    return HelperService(wine)


def assert_in_order(text, *parts):
    for part in parts:
        assert part in text
        text = text.split(part, 1)[1]


def hurry_until(client, text, times=1):
    """Lets the probe's delays pass."""
    wait_for(lambda: client.log().count(text) >= times or client.ask("skip_seconds", 1), f"'{text}' in the log")


def test_the_client_claims_the_service_uses_it_and_lets_go(wine, start_client):
    wine.install("com.zembric.haltmere.exe")
    service = HelperService(wine, "scripted_helper.exe").start()  # the service with engines that run nothing
    client = start_client()
    assert client.ask("initialize") == "1"
    assert service.connect().ok(Command.GET_OWNER)[:3] == b"\1\1\1"

    configuration = wine.temp / "lumrel/Morvane/config/home.conf"
    configuration.write_text("home")
    assert client.ask("add_config", wine.windows_path(configuration)) == "home"
    assert client.ask("get_remotes", "home") == "vpn.example:443,[2001:db8::1]:1194"
    assert client.ask("set_auth", "home") == "1"
    assert float(client.ask("ping", ROUTER_IPV4)) < 100
    assert client.ask("remove_config", "unknown") == "0"

    assert client.ask("shutdown") == "1"
    client.wait_for_log("helper: library reset (CMD_EXIT)")
    assert_in_order(client.log(), "Connected to the VPN helper service", "Using up-to-date helper version: 0.1.0",
                    "owns the library")

    # The reset has forgotten the configuration.
    assert client.ask("initialize") == "1"
    assert client.ask("remove_config", "home") == "0"
    assert "failed to send" not in client.log()


def test_the_probe_waits_for_a_missing_service_starts_a_stopped_one_and_outlasts_a_crash(wine, service, start_client):
    client = start_client()
    client.ask("probe")
    hurry_until(client, "VPN helper not reachable; retrying in 4 s (attempt 2)")
    assert "[V34A2C] Cannot connect to the VPN helper service: error 2" in client.log()

    service.register()
    hurry_until(client, READY)
    assert_in_order(client.log(), "VPN helper service is stopped; asking the SCM to start it", READY, " attempts)")

    wine.run("sc", "stop", SERVICE)
    hurry_until(client, READY, 2)
    assert_in_order(client.log(), READY, "VPN helper service is stopping",
                    "VPN helper service stopped; connection closed", "asking the SCM to start it", READY)

    service.kill()
    service.start()  # Wine takes the dead service for running, so the client would not ask for it
    hurry_until(client, READY, 3)
    assert_in_order(client.log(), "Lost the connection to the VPN helper service", READY)
    assert "Installing helper" not in client.log()


def test_a_client_from_another_folder_is_refused_and_keeps_its_logs(world, wine, service, start_client):
    authority = Authority(world.folder)
    authority.trust_in(wine)
    publisher = authority.code_signing()
    sign(world, PROGRAM, publisher, service.program)
    service.start().connect()
    client = start_client(program=sign(world, "helper_client_driver.exe", publisher, wine.drive_c / "else/Velquin.exe"))
    client.logs.mkdir(parents=True, exist_ok=True)
    dump = client.logs / "com.zembric.lumrel.dmp"
    dump.write_text("evidence")

    client.ask("probe")
    hurry_until(client, "VPN helper initialization failed; retrying in", 2)
    assert client.log().count("[V34A28] VPN helper refused this application as an unauthorized client: "
                              "this application is outside the helper's install directory") == 1
    assert dump.exists()


def test_a_program_that_floods_the_pipe_cannot_keep_the_client_from_its_service(world, wine, service, start_client):
    authority = Authority(world.folder)
    authority.trust_in(wine)
    publisher = authority.code_signing()
    for program in (PROGRAM, "com.zembric.haltmere.exe"):
        sign(world, program, publisher, wine.program_folder / program)
    ours = sign(world, "helper_client_driver.exe", publisher, wine.program_folder / "Velquin.exe")
    service.start()
    # They stop by themselves. Each holds its last 64 connections, so that together they hold every slot that
    # strangers may: a service that let strangers fill its table would have none free for the client.
    floods = [wine.spawn(built("pipe_flood.exe"), "quiet", 1_000_000, 120) for _ in range(FLOODING_PROGRAMS)]
    for flood in floods:
        flood.wait_for_output("flooding")

    for _ in range(3):
        client = start_client(program=ours)
        assert client.ask("initialize") == "1", client.log()
        assert client.ask("shutdown") == "1"
        client.process.stop()
    for flood in floods:
        assert flood.poll() is None, "the flood went on throughout"
        flood.stop()


def test_a_service_of_another_version_is_replaced(wine, service, start_client):
    outdated = wine.install("outdated_helper.exe", folder=wine.drive_c / "old")
    wine.run("sc", "create", SERVICE, "binpath=", outdated, check=True)

    client = start_client()
    assert client.ask("initialize") == "1"
    assert_in_order(client.log(), "Installed helper version: 0.0.9 required version: 0.1.0",
                    "Installing helper version 0.1.0: installed version differs", "Updated helper version to: 0.1.0",
                    "Using up-to-date helper version: 0.1.0")
    wine.wait_until_gone(outdated.name)
