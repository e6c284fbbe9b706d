"""The preferences of the real program, worked with mouse and keyboard."""

import time

import pytest

from rig import wait_for
from rig.desktop import MESSAGE_BOX, Desktop, set_dpi
from rig.product import ACCOUNTS, ADVANCED, BYPASS, CB_GETDROPPEDSTATE, GENERAL, SHARING, Product
from rig.world import CLIENT_IPV4

RESTART = "Changing this setting requires restarting the connection."
WM_VSCROLL, SB_PAGEDOWN, SB_TOP = 0x115, 3, 6
WM_MOUSEWHEEL, WHEEL_DELTA = 0x20A, 120
SHORT_SCREEN = (1366, 768)

# A box that depends on another comes after it.
SWITCHES = {
    GENERAL: {
        "Automatically connect to VPN upon launch": "autoConnectToVPNUponLaunch",
        "Alert when switching connection while connected": "ShowSwitchConnectionAlert",
        "Switch server protocols globally": "SwitchProtocolsGlobally",
        "Log configuration provider interaction": "logConfigurationProviderInteraction",
        "Log raw protocol transmission": "logRawProtocolTransmission",
        "Verbose logging of connection start/stop": "VerboseLogging",
        "Log connection routing": "ShowRoutingDecisions",
        "Show last connected servers at top of list": "ShowLastUsedServers",
        "Remember position of main window": "RememberMainWindowPosition",
        "Ping VPN servers to determine reachability": "pingServersForReachability",
        "Order servers by ping latency (ascending)": "OrderServersForReachability",
    },
    ADVANCED: {
        "TUN for XTLS": "EnableTunMode",
        "TUN for SRW": "EnableTunModeSirrowShadowsocks",
        "Block DNS override": "BlockDNSOverride",
        "Ignore HOSTS file": "IgnoreHostsFile",
        "Kill switch for OpenVPN": "EnableHaltmere",
        "Kill switch for TUN": "EnableTunModeKillswitch",
        "Show alert upon connection failure": "ShowAlertUponConnectionFailure",
        "Global hotkeys": "EnableHotKeys",
        "Show only connections compatible with local network (IPv4/IPv6)": "ShowConnectionsCompatibleWithLocalNetwork",
        "Prefer IPv6-only if supported (OpenVPN connections only)": "PreferIPv6OverIPv4Connections",
        "Use system certificates for web traffic": "UseSystemCertificates",
    },
    SHARING: {"Share SRW or XTLS connections on my network": "ShareProxyConnection"},
    BYPASS: {"Bypass XTLS or SRW VPN using rules": "BypassVPN"},
}


def stored(product, key):
    return product.settings.values().get(key)


def add_rule(options, text):
    options.child(kind="Edit").set_text(text)
    options.child("Add").click()


def restart(product):
    """Agrees to restart the connection, and waits until it is up again."""
    engine = product.wine.process_ids("com.zembric.drovel.exe")
    product.answer(RESTART, "Yes")
    wait_for(lambda: product.wine.process_ids("com.zembric.drovel.exe") not in ([], engine), "a new engine")
    product.window.wait_for_text("Connected to ")


def test_every_box_stores_its_own_setting_and_shows_it_after_a_restart(product):
    product.start().quit()  # the first start resets some settings
    product.settings.set_values(**{key: False for page in SWITCHES.values() for key in page.values()})
    product.start()
    for page, switches in SWITCHES.items():
        options = product.preferences(page)
        for caption, key in switches.items():
            assert not stored(product, key), caption
            options.child(caption).click()
            wait_for(lambda: stored(product, key), key)

    product.quit().start()
    for page, switches in SWITCHES.items():
        options = product.preferences(page)
        assert [caption for caption in switches if not options.child(caption).checked] == []

    # A dependant is disabled with the box above it; only some lose their value too.
    options = product.preferences(GENERAL)
    options.child("Log configuration provider interaction").click()
    raw = options.child("Log raw protocol transmission")
    wait_for(lambda: not (raw.enabled or raw.checked or stored(product, "logRawProtocolTransmission")))
    options.child("Ping VPN servers to determine reachability").click()
    order = options.child("Order servers by ping latency (ascending)")
    wait_for(lambda: not order.enabled)
    assert order.checked and stored(product, "OrderServersForReachability")

    options = product.preferences(ADVANCED)
    options.child("Show only connections compatible with local network (IPv4/IPv6)").click()
    ipv6 = options.child("Prefer IPv6-only if supported (OpenVPN connections only)")
    wait_for(lambda: not (ipv6.enabled or ipv6.checked or stored(product, "PreferIPv6OverIPv4Connections")))


def test_the_window_takes_the_size_of_each_page_and_closes_with_its_change_window(product):
    options = product.start().preferences(GENERAL)

    def width():
        left, _, right, _ = options.box
        return right - left

    general = width()
    product.preferences(ADVANCED)
    wait_for(lambda: width() > 550 > general, "the Advanced page's width")
    product.preferences(GENERAL)
    wait_for(lambda: width() == general, "the General page's width")

    product.preferences(ADVANCED).children("Modify")[0].click()
    change = product.desktop.window("Modify Hotkey")
    wait_for(lambda: not options.enabled, "the preferences to wait for the change window")
    change.activate()
    product.desktop.press("ctrl+alt+k")
    change.wait_for_text("Ctrl + Alt + K")
    options.close()
    change.wait_until_closed()
    assert stored(product, "HotKeyToggleKeyCode") is None  # a change applies only when its window closes
    assert product.preferences(ADVANCED).enabled


def test_turning_the_system_proxy_off_and_removing_the_program_are_asked_first(product):
    options = product.start().preferences(ADVANCED)
    proxy = options.child("System proxy")
    question = "Are you sure you want to disable the system proxy?"
    proxy.click()
    product.answer(question, "No")
    wait_for(lambda: proxy.checked, "the box to go back")
    assert not stored(product, "OmitSettingSystemProxy")
    proxy.click()
    product.answer(question, "Yes")
    wait_for(lambda: stored(product, "OmitSettingSystemProxy") and not proxy.checked)
    proxy.click()
    wait_for(lambda: stored(product, "OmitSettingSystemProxy") is False and proxy.checked)
    assert not product.desktop.find_all(kind=MESSAGE_BOX)

    options.child("Uninstall").click()
    dialog = product.dialog("Uninstall Lumrel?")
    assert "deletes the folder C:\\" in "\n".join(dialog.texts())  # no installer is registered here
    dialog.activate()
    product.desktop.press("Return")  # the default button is Cancel
    dialog.wait_until_closed()
    assert "Uninstalling Lumrel" not in product.log() and product.preferences(ADVANCED).visible


def test_launching_minified_needs_the_run_value_and_then_hides_the_window(product):
    options = product.start().preferences(GENERAL)
    assert not options.child("Launch minified").enabled
    options.child("Launch when you log in").click()
    options.child("Launch minified").click()
    wait_for(lambda: stored(product, "launchMinfied"))

    options = product.quit().start().preferences(GENERAL)
    assert options.child("Launch when you log in").checked and not product.window.visible


def test_the_switch_alert_box_follows_the_question_that_silences_it(product):
    product.offer(product.shadowsocks_server(), product.sirrow_server()).start().sign_in().connect()
    product.preferences(GENERAL)
    product.desktop.xdotool("search", "--name", "^Options$", "windowmove", 800, 0)  # off the main window
    alert = product.preferences(GENERAL).child("Alert when switching connection while connected")
    assert alert.checked

    product.choose_server("Berlin")
    product.dialog("Already connected").child("Do not show this message again").click()
    product.answer("Already connected", "No")
    wait_for(lambda: stored(product, "ShowSwitchConnectionAlert") is False and not alert.checked, "the box to follow")


def test_rules_are_checked_stored_changed_and_removed(product):
    options = product.start().preferences(BYPASS)
    rules = options.child(kind="ListBox")
    options.child(kind="Edit").set_text("10.0.0.0/33")
    assert not options.child("Add").enabled

    add_rule(options, "Bücher.Example.")
    wait_for(lambda: rules.items() == ["bücher.example, Exact Domain"])
    assert [rule["value"] for rule in stored(product, "BypassRules")] == ["xn--bcher-kva.example"]
    add_rule(options, "xn--bcher-kva.example")
    assert "V34A59" in product.answer("This rule already exists", "OK")

    rules.click(20, 10, button=3)
    product.desktop.choose_from_menu(1)
    change = product.desktop.window("Modify Rule")
    change.child(kind="Edit").set_text("books.example")
    change.child("Save").click()
    wait_for(lambda: rules.items() == ["books.example, Exact Domain"])

    rules.click(20, 10)
    product.desktop.press("Delete")
    product.answer("Remove the bypass rule for books.example?", "Remove")
    wait_for(lambda: not rules.items() and not stored(product, "BypassRules"))


def test_a_running_connection_takes_a_change_only_when_it_may_be_restarted(world, product):
    product.settings.set_values(BypassVPN=True)
    product.offer(product.sirrow_server()).start().sign_in().connect()
    assert product.fetch() != CLIENT_IPV4

    def neighbour_is_served():
        return world.internet.run("curl", "-sf", "-m", 30, "-x", f"http://{CLIENT_IPV4}:16005", product.web.url(),
                                  check=False).returncode == 0

    options = product.preferences(SHARING)
    share = options.child("Share SRW or XTLS connections on my network")
    share.click()
    product.answer(RESTART, "No")
    wait_for(lambda: not share.checked, "the box to go back")
    assert not stored(product, "ShareProxyConnection") and not neighbour_is_served()
    share.click()
    restart(product)
    wait_for(lambda: any(CLIENT_IPV4 in field.text for field in options.children(kind="Edit")), "the shared address")
    assert neighbour_is_served()

    add_rule(product.preferences(BYPASS), "www.example")
    restart(product)
    assert product.fetch() == CLIENT_IPV4


def test_another_sharing_address_restarts_the_connection_even_while_sharing_is_off(product):
    product.offer(product.sirrow_server()).start().sign_in().connect()
    addresses = product.preferences(SHARING).child(kind="ComboBox")

    def open_list():
        addresses.click()
        wait_for(lambda: addresses.send(CB_GETDROPPEDSTATE), "the list to open")

    assert addresses.items() == ["192.168.77.2 (default)", "fd00:77::2 (default)"]
    open_list()
    product.desktop.press("Return")  # keeps the address in use
    time.sleep(1)
    assert not product.desktop.find_all(kind=MESSAGE_BOX)
    open_list()
    product.desktop.press("Down")  # the next one, taken at once
    product.answer(RESTART, "No")
    wait_for(lambda: addresses.text == "192.168.77.2 (default)", "the choice to go back")
    open_list()
    product.desktop.press("Down")
    restart(product)
    wait_for(lambda: stored(product, "connection_share_ip_address") == "fd00:77::2", "the choice to be saved")
    assert addresses.text == "fd00:77::2 (default)" and not stored(product, "ShareProxyConnection")


def test_rules_reach_a_running_connection_only_through_the_switch_and_real_changes(product):
    product.offer(product.sirrow_server()).start().sign_in().connect()
    options = product.preferences(BYPASS)
    rules = options.child(kind="ListBox")
    add_rule(options, "www.example")  # the feature is off, so the connection is left alone
    wait_for(lambda: rules.items() == ["www.example, Exact Domain"])
    assert not product.desktop.find_all(kind=MESSAGE_BOX) and product.fetch() != CLIENT_IPV4

    switch = options.child("Bypass XTLS or SRW VPN using rules")
    switch.click()
    product.answer(RESTART, "No")
    wait_for(lambda: not switch.checked, "the box to go back")
    assert not stored(product, "BypassVPN")
    switch.click()
    restart(product)
    assert product.fetch() == CLIENT_IPV4

    rules.click(20, 10)
    product.desktop.press("Delete")
    product.answer("Remove the bypass rule for www.example?", "Cancel")
    rules.click(20, 10)
    rules.click(20, 10)  # a double click
    change = product.desktop.window("Modify Rule")
    change.child("Save").click()  # unchanged
    change.wait_until_closed()
    assert not product.desktop.find_all(kind=MESSAGE_BOX) and rules.items() == ["www.example, Exact Domain"]


def test_tracing_restarts_a_proxy_connection_to_take_effect_and_shows_its_window(product):
    product.offer(product.sirrow_server()).start().sign_in().connect()
    product.preferences(ADVANCED)
    product.desktop.xdotool("search", "--name", "^Options$", "windowmove", 1000, 0)  # off the main window
    tracing = product.preferences(ADVANCED).child("Trace connectivity")
    tracing.click()
    product.answer(RESTART, "No")
    wait_for(lambda: not tracing.checked, "the box to go back")
    assert not stored(product, "TraceConnectivity") and not product.desktop.find_all("Trace connectivity")
    tracing.click()
    restart(product)
    product.desktop.window("Trace connectivity")
    assert stored(product, "TraceConnectivity")

    product.disconnect()
    tracing.click()  # nothing to restart now
    wait_for(lambda: not product.desktop.find_all("Trace connectivity"), "the trace window to close")
    assert stored(product, "TraceConnectivity") is False and not product.desktop.find_all(kind=MESSAGE_BOX)


def test_a_hot_key_in_conflict_is_refused_and_a_free_one_works(product):
    options = product.start().sign_in().preferences(ADVANCED)

    def change_toggle_key(keys, text):
        options.children("Modify")[0].click()
        change = product.desktop.window("Modify Hotkey")
        change.activate()
        product.desktop.press(keys)
        change.wait_for_text(text)
        change.child("Close").click()

    change_toggle_key("ctrl+alt+d", "Ctrl + Alt + D")
    assert "V34A58" in product.answer("Hotkey not changed", "OK")
    change_toggle_key("ctrl+alt+k", "Ctrl + Alt + K")
    options.wait_for_text("Ctrl + Alt + K")
    assert (stored(product, "HotKeyToggleKeyCode"), stored(product, "HotKeyToggleModifiers")) == (ord("K"), 3)

    options.child("Global hotkeys").click()
    wait_for(lambda: stored(product, "EnableHotKeys"))
    assert options.child("Global hotkeys").checked  # answered only after the keys have been registered
    product.desktop.press("ctrl+alt+k")
    product.window.wait_for_text("Connected to ")


@pytest.mark.parametrize("dpi", [96, 120, 144])  # what Windows offers for a screen of 1366 x 768, and one step more
def test_every_page_can_be_seen_whole_on_a_screen_768_pixels_high(world, dpi):
    world.screen = "{}x{}x24".format(*SHORT_SCREEN)
    set_dpi(world.wine, dpi)
    product = Product(world, Desktop(world.wine))
    product.start().window.child("Login")
    for page in (GENERAL, ACCOUNTS, ADVANCED, SHARING, BYPASS):
        window = product.preferences(page)
        window.send(WM_VSCROLL, SB_TOP)
        left, top, right, bottom = window.box
        assert 0 <= left and 0 <= top and right <= SHORT_SCREEN[0] and bottom <= SHORT_SCREEN[1], (page, window.box)
        client = _client(window)
        controls = {found.handle for found in window.children() if found.kind not in ("SysTabControl32", "Static")
                    or found.text}
        seen = set()
        for _ in range(10):
            seen |= {found.handle for found in window.children() if _within(found.box, client)}
            window.send(WM_VSCROLL, SB_PAGEDOWN)
        assert controls <= seen, (page, [_described(window, handle) for handle in controls - seen])

    window = product.preferences(ADVANCED)  # and with the keyboard, from the top down to its last control
    window.send(WM_VSCROLL, SB_TOP)
    client = _client(window)
    window.activate()
    focus = window.focus
    for _ in range(40):
        focus = _tab(product, window, focus)
        if focus.kind == "SysTabControl32":  # which reaches down behind the whole page: its tabs are at the top
            wait_for(lambda: focus.box[1] == client[1], "the tabs in view")
        else:
            wait_for(lambda: _within(focus.box, client), f"'{focus.text}' in view")
        if focus.text == "Uninstall":
            break
    assert focus.text == "Uninstall"


def _tab(product, window, focus):
    """Presses Tab; returns the control that the focus has moved to. The page scrolls to it a moment later."""
    before = getattr(focus, "handle", None)
    product.desktop.press("Tab")
    return wait_for(lambda: (moved := window.focus) and moved.handle != before and moved, "the focus to move")


def _client(window):
    """Where the controls can be seen, while the window shows its top."""
    left, top, right, bottom = window.box
    strip = window.child(kind="SysTabControl32").box
    border = strip[0] - left
    return strip[0], strip[1], right - border, bottom - border


def _within(box, client):
    return client[0] <= box[0] and client[1] <= box[1] and box[2] <= client[2] and box[3] <= client[3]


def _described(window, handle):
    return next((found.text, found.box) for found in window.children() if found.handle == handle)


def test_a_short_screen_scrolls_with_the_wheel_away_from_the_control_that_has_the_focus(world):
    world.screen = "{}x{}x24".format(*SHORT_SCREEN)
    set_dpi(world.wine, 144)  # where the first box of the Advanced page scrolls out of view
    product = Product(world, Desktop(world.wine))
    product.start().window.child("Login")
    window = product.preferences(ADVANCED)
    client = _client(window)
    window.activate()
    focus = window.focus
    for _ in range(3):  # past the tab strip, onto the first box of the page
        focus = _tab(product, window, focus)
        if focus.text == "System proxy":
            break
    assert focus.text == "System proxy"
    uninstall = window.child("Uninstall", "Button")
    assert not _within(uninstall.box, client)

    left, top, right, bottom = client
    product.desktop.xdotool("mousemove", (left + right) // 2, (top + bottom) // 2, "click", "--repeat", 20,
                            "--delay", 50, 5)
    # A page that went back to the focus would stop where the focus reaches its top, short of the end.
    wait_for(lambda: _within(uninstall.box, client), "the wheel to bring the page's end into view")

    lowest = uninstall.box[1]
    for _ in range(3):  # a touchpad turns by a third of a notch
        window.post(WM_MOUSEWHEEL, (WHEEL_DELTA // 3) << 16)
    wait_for(lambda: uninstall.box[1] > lowest, "fine turns of the wheel to scroll back up")
