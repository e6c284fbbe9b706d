"""Starting and ending the GUI: its command line, the one instance, its files and what a killed run leaves."""

from rig import built, wait_for
from rig.product import PROGRAM, Command
from rig.system_proxy import DIRECT, PROXY, ProxySettings

WM_QUERYENDSESSION, WM_ENDSESSION = 0x11, 0x16
TCM_SETCURFOCUS, ADVANCED_TAB = 0x1330, 2
USERS_PROXY = ProxySettings(server="office.example:8080", flags=DIRECT | PROXY, bypass="intranet")


def test_the_command_modes_end_with_their_codes_and_write_nothing(wine):
    program = wine.install(PROGRAM)
    for arguments, code in [
        ("-task:QUIT", 0),
        ("-relaunchafter 99999 -unknown -task:quit", 0),
        ("-relaunchafter -revertproxy -task:quit", 0),
        ("-task:help -RevertProxy", 1),
        ("-removefxext", 1),
        ("-uninstallafter 99999 not-a-product-code", 1),
        ("-NetSimulate", 3),
        ("-password=secret", 3),
    ]:
        assert wine.run(program, *arguments.split()).returncode == code, arguments
    assert not (wine.app_data / "lumrel").exists()


def test_the_manifest_asks_for_what_windows_would_insist_on():
    contents = built(PROGRAM).read_bytes()
    assert b'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' in contents
    assert b"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" in contents
    assert b">true</dpiAware>" in contents


def test_a_second_start_hands_over_and_leaves_the_log_alone(product):
    product.start().window.child("Login")
    log = product.log()

    assert product.wine.run(product.program, "-task:help").returncode == 1
    product.desktop.window("Help")
    product.window.close()
    assert product.wine.run(product.program).returncode == 1
    wait_for(lambda: product.window.visible, "the window to come back")
    assert product.log().startswith(log) and product.log().count("Install ID") == 1

    assert product.wine.run(product.program, "-task:quit").returncode == 1
    product.wait_for_exit()


def test_the_first_missing_file_is_named_and_a_missing_library_ends_the_start(product):
    for name in ("geoip.dat", "WinSparkle.dll"):
        (product.wine.program_folder / name).unlink()
    process = product.wine.spawn(product.program)
    assert "C:\\Program Files\\Velquin\\geoip.dat" in product.answer("Error", "OK")
    assert "Unable to load WinSparkle.dll\n\nCode V34A4C" in product.answer("Error", "OK")
    assert process.wait(60) == 1


def test_messages_from_other_programs_do_no_harm_while_the_sheet_is_shown(product):
    product.start().window.child("Login")
    main_queue_message = product.desktop.ask("register_message", text="DispatchQueueMainThreadMessage")
    for token in range(50):
        product.window.send(main_queue_message, token, 0xBAD0BAD0)
    for command in (1, 104, 105, 107, 208, 4096):
        product.command(command)
    product.sign_in().quit()


def test_the_users_proxy_comes_back_after_a_kill_and_when_the_session_ends(product):
    product.start().sign_in()
    product.system_proxy.write(USERS_PROXY)
    product.connect()
    assert "127.0.0.1:16005" in product.system_proxy.read().server
    product.cut_power()  # neither program lives to see the other go and tidy up after it
    assert "127.0.0.1:16005" in product.system_proxy.read().server

    product.helper.start()
    product.start().wait_for_log("reloaded previous proxy settings")
    assert product.system_proxy.read() == USERS_PROXY

    product.wait_until_ready().connect()
    assert product.window.send(WM_QUERYENDSESSION) == 1
    product.window.send(WM_ENDSESSION, 1)
    assert product.system_proxy.read() == USERS_PROXY


def test_a_reset_logs_out_erases_the_settings_and_starts_anew(product):
    product.settings.set_values(ShowLastUsedServers=True)
    product.start().sign_in().connect().command(Command.PREFERENCES)
    options = product.desktop.window("Options")
    options.child(kind="SysTabControl32").send(TCM_SETCURFOCUS, ADVANCED_TAB)
    options.child("Reset", "Button").click()
    product.answer("Reset Lumrel?", "OK")
    product.wait_for_exit()

    product.attach().window.child("Login")
    assert product.api.received("logout") and not product.settings.providers()
    assert not product.settings.values()["ShowLastUsedServers"]
    assert product.system_proxy.read().flags == DIRECT
