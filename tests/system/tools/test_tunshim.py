"""tunshim with a stand-in wintun.dll, and the puppet as its OpenVPN."""

import pytest

from rig.stop_window import WM_CLOSE, WM_ENDSESSION, send_message

PROFILES = r"HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\NetworkList\Profiles"


@pytest.fixture
def tunshim(wine):
    wine.install("puppet.exe", rename="com.zembric.openvpn.exe")
    return wine.install("com.zembric.tunshim.exe", "wintun.dll")


def wintun_calls(wine):
    return (wine.drive_c / "wintun.log").read_text().splitlines()


def test_arguments_and_output_pass_unchanged(wine, tunshim):
    arguments = ["args", "a b", "", 'x\\"y', "c:\\d e\\"]
    printed = wine.run(tunshim, *arguments, check=True).stdout.splitlines()
    assert [line[1:-1] for line in printed if line.startswith("[")] == [*arguments, "--windows-driver", "wintun"]
    assert wintun_calls(wine) == ["create Lumrel OpenVPN as OpenVPN", "close"]

    size = 1_000_000
    assert bytes(index % 251 for index in range(size)) in wine.run(tunshim, "flood", size, text=False).stdout


def test_every_failure_exits_with_1_and_leaves_no_adapter(wine, tunshim):
    assert wine.run(tunshim, "exit", 3).returncode == 1
    for missing, text in [("com.zembric.openvpn.exe", "Launching openvpn failed: 2\n"),
                          ("wintun.dll", "Could not load wintun.dll\nFailed to initialize Wintun: 126\n")]:
        (wine.program_folder / missing).unlink()
        result = wine.run(tunshim)
        assert result.returncode == 1 and text in result.stdout
    assert wintun_calls(wine) == ["create Lumrel OpenVPN as OpenVPN", "close"] * 2


def test_a_second_run_takes_the_next_name_and_only_a_real_stop_ends_the_first(wine, tunshim):
    first = wine.spawn(tunshim, "args", "await", "never")
    first.wait_for_output("[never]")
    send_message(wine, "Tunshim", WM_ENDSESSION, 0)
    assert "Successfully created 'Lumrel OpenVPN #2' network adapter" in wine.run(tunshim).stdout

    send_message(wine, "Tunshim", WM_CLOSE)
    assert first.wait(60) == 0
    assert not wine.process_ids("com.zembric.openvpn.exe")


def test_only_its_own_network_profiles_are_removed(wine, tunshim):
    for key, description in enumerate(["Lumrel OpenVPN", "Home", "Lumrel OpenVPN", "Lumrel OpenVPN"]):
        wine.run("reg", "add", rf"{PROFILES}\{key}", "/v", "Description", "/d", description, check=True)
    wine.run(tunshim, check=True)
    assert wine.run(tunshim, "uninstall", check=True).stdout.count("Removed network profile") == 2
    assert wintun_calls(wine)[-1] == "delete driver"
    left = wine.run("reg", "query", PROFILES, "/s").stdout
    assert "Home" in left and "Lumrel" not in left
