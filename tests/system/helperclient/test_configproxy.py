"""Velquin.exe -configproxy, run as the helper service runs it."""

import pytest

from rig.system_proxy import AUTO_DETECT, AUTO_PROXY_URL, DIRECT, PROXY, ProxySettings, SystemProxy

OLD, NEW, UNWRITABLE = r"C:\Old Proxies é", r"C:\NewProxies", r"C:\missing\file"
OWN_BYPASS = ("lumrelstub;*.local;localhost;169.254.*;127.*;10.*;192.168.*;172.16.*;100.64.*;"
              "[fe80::*];[fc00::*];[fec0::*]")
USERS = ProxySettings(server="büro.example:3128", flags=DIRECT | PROXY | AUTO_DETECT, autodiscovery_flags=5,
                      bypass=" intranet;<local>", autoconfig_url="http://wpad.example/a b.pac")
CLEARED = ProxySettings(bypass="*.local")
PAC_URL = "http://127.0.0.1:16004/proxy.pac"
PROXY_UP, PAC_UP = ["proxyup", "127.0.0.1", "16005"], ["pacup", PAC_URL]


@pytest.fixture
def proxy(wine):
    system_proxy = SystemProxy(wine)
    system_proxy.write(USERS)
    return system_proxy


@pytest.fixture
def configproxy(wine, proxy):
    program = wine.install("Velquin.exe")

    def run(*words):
        result = wine.run(program, "-ConfigProxy", *words)
        return result.returncode, result.stdout.splitlines()

    return run


def own(server):
    return ProxySettings(server=server, flags=PROXY, bypass=OWN_BYPASS)


def file_text(settings):
    return (f"ProxyServer {settings.server}\nProxyFlags {settings.flags}\n"
            f"ProxyAutoDiscoveryFlags {settings.autodiscovery_flags}\nProxyOverride {settings.bypass}\n"
            f"AutoConfigURL {settings.autoconfig_url}\n").encode()


def test_each_verb_applies_its_settings_and_down_restores_the_users(wine, proxy, configproxy):
    cases = [
        ("proxyup h 1", "proxy up 'h:1'", own("http=h:1;https=h:1;socks=h:1")),
        ("hproxyup h 1", "hproxy up 'h:1'", own("http=h:1;https=h:1")),
        ("sproxyup h text", "sproxy up 'h:text'", own("socks=h:text")),
        ("proxiesup socks s 2", "proxies up 'socks=s:2'", own("socks=s:2")),
        ("proxiesup socks s 2 http h 1", "proxies up 'http=h:1;https=h:1;socks=s:2'",
         own("http=h:1;https=h:1;socks=s:2")),
        ("proxiesup http h 1 http later 2", "proxies up 'http=h:1;https=h:1'", own("http=h:1;https=h:1")),
        (f"pacup {PAC_URL}", f"pac up '{PAC_URL}'",
         ProxySettings(flags=AUTO_PROXY_URL, bypass=OWN_BYPASS, autoconfig_url=PAC_URL)),
    ]
    for command, result, applied in cases:
        assert configproxy(*command.split(), OLD, NEW) == (0, [f"{result} succeeded"])
        assert proxy.read() == applied
        assert wine.unix_path(OLD).read_bytes() == file_text(USERS)
        assert wine.unix_path(NEW).read_bytes() == file_text(applied)

        down = "pacdown" if command.startswith("pac") else "proxydown"
        assert configproxy(down, OLD) == (0, [f"proxy down '{OLD}' succeeded"])
        assert proxy.read() == USERS
    assert proxy.announcements() == 3 * proxy.writes()


def test_reload_writes_only_what_differs_and_clear_goes_direct(wine, proxy, configproxy):
    wine.unix_path(OLD).write_bytes(file_text(USERS))
    assert configproxy("proxyreload", OLD) == (0, [f"proxy reload '{OLD}' succeeded"])
    assert proxy.writes() == 0

    assert configproxy("proxyclear") == (0, ["proxy clear '' succeeded"])
    assert proxy.read() == CLEARED

    assert configproxy("proxyreload", OLD)[0] == 0
    assert proxy.read() == USERS


def test_down_never_restores_the_programs_own_settings(wine, proxy, configproxy):
    saved = ProxySettings("h:1", 0x10 | PROXY | AUTO_PROXY_URL | AUTO_DETECT, 0x85, "a;lumrelstub", PAC_URL)
    wine.unix_path(OLD).write_bytes(file_text(saved))
    assert configproxy("proxydown", OLD) == (0, [
        "The saved proxy settings are Lumrel's own; restoring a direct connection instead",
        f"proxy down '{OLD}' succeeded"])
    assert proxy.read() == ProxySettings(flags=DIRECT | AUTO_DETECT, autodiscovery_flags=5, bypass="*.local")


def test_a_missing_or_empty_file_changes_nothing(wine, proxy, configproxy):
    assert configproxy("proxydown", OLD) == (
        4, [f"Failed to open '{OLD}' to load proxy settings: 2", f"proxy down '{OLD}' failed"])
    wine.unix_path(OLD).touch()
    assert configproxy("proxydown", OLD)[0] == 4
    assert configproxy("proxyreload", OLD)[0] == 4
    assert proxy.writes() == 0


@pytest.mark.parametrize("verb, backup_code, code, complaint", [
    (PROXY_UP, 1, 2, "Failed to set proxy settings"),
    (PAC_UP, 5, 6, "Failed to set pac settings"),
], ids=["proxy", "pac"])
def test_a_failure_midway_leaves_the_settings_as_they_were(proxy, configproxy, verb, backup_code, code, complaint):
    unwritable = f"Failed to open '{UNWRITABLE}' to write proxy settings: 3"
    cases = [
        ({}, UNWRITABLE, NEW, backup_code, [unwritable, f"Failed to save current proxy settings to '{UNWRITABLE}'"]),
        ({}, OLD, UNWRITABLE, code, [unwritable, complaint]),
        ({"refuse_writes": [0]}, OLD, NEW, code, ["ERROR 5: Failed to set proxy settings", complaint]),
        ({"lose_bypass_writes": [0]}, OLD, NEW, code,
         ["ERROR: Failed to verify proxy settings: proxy bypass changed", complaint]),
        ({"refuse_reads": [1, 2]}, OLD, NEW, code,
         ["WARNING 5: Could not read proxy settings with CONN_FLAGS_UI",
          "ERROR 5: Could not read proxy settings with CONN_FLAGS", "ERROR: Failed to verify proxy settings",
          complaint]),
    ]
    for faults, old_path, new_path, expected_code, messages in cases:
        proxy.order_faults(**faults)
        exit_code, (*printed, result) = configproxy(*verb, old_path, new_path)
        assert (exit_code, printed) == (expected_code, messages)
        assert result.endswith(" failed")
        assert proxy.read() == USERS

    # When even the way back is refused, a direct connection is better than a proxy that nobody serves.
    proxy.order_faults(refuse_writes=[1])
    assert configproxy(*verb, OLD, UNWRITABLE)[0] == code
    assert proxy.read() == CLEARED


def test_wrong_commands_print_the_usage_and_change_nothing(wine, proxy, configproxy):
    code, usage = configproxy()
    assert code == 255 and len(usage) == 10  # Unix sees the low byte of -1
    assert configproxy("proxiesup", "HTTP", "h", "1", OLD, NEW) == (255, usage)
    assert configproxy("proxyup", "h", "1", OLD) == (9, ["Unknown operation 'proxyup'", *usage])
    assert configproxy("ProxyClear") == (9, ["Unknown operation 'ProxyClear'", *usage])
    assert proxy.writes() == 0 and not wine.unix_path(OLD).exists()
