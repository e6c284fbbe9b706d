"""Choosing, connecting and switching in the main window, over real servers."""

from rig import api_catalog, peers, wait_for
from rig.engines import OPENVPN
from rig.product import CB_GETDROPPEDSTATE, Command
from rig.system_proxy import DIRECT, PROXY, ProxySettings
from rig.world import CLIENT_IPV4

WM_HOTKEY, CONNECT_KEY = 0x312, 9001
SWITCH_QUESTION = "Already connected"


def test_a_connection_carries_traffic_and_shows_its_figures(product):
    product.offer(product.shadowsocks_server(name="R&D")).start().sign_in().connect()
    assert {"Connected to R&D (Shadowsocks)", "TUN disabled"} <= set(product.window.texts())
    assert product.fetch() != CLIENT_IPV4

    product.fetch("/bytes/3000000")
    wait_for(lambda: product.figure("Bytes received:").endswith(" MB"), "the bytes to rise")
    wait_for(lambda: product.figure("Duration:") >= "00:00:02", "the duration to rise")
    wait_for(lambda: product.figure("IP Address:").startswith("203.0.113."), "the public address")

    product.system_proxy.write(ProxySettings(server="intruder.example:80", flags=DIRECT | PROXY))
    product.dialog("Unexpected change to proxy settings").child("Do not show this message again").click()
    product.answer("Unexpected change to proxy settings", "OK")
    wait_for(lambda: product.settings.values()["ShowUnexpectedProxyChangeAlert"] is False, "the setting")

    product.disconnect().window.wait_for_text("Not connected")
    assert [product.figure(name) for name in ("Duration:", "Bytes sent:", "IP Address:")] == ["00:00:00", "0", ""]


def test_a_declined_switch_leaves_no_trace_and_an_agreed_one_goes_through(product):
    product.offer(product.shadowsocks_server(), product.sirrow_server()).start().sign_in().connect()
    product.choose_server("Berlin")
    question = product.answer(SWITCH_QUESTION, "No")
    assert "disconnect from Amsterdam (Shadowsocks) and connect to Berlin (Sirrow)?" in question
    wait_for(lambda: product.selected_server() == "Amsterdam", "the list to go back")
    assert product.connection_button.text == "Shadowsocks"

    product.command(Command.UPDATE_CONFIGURATION)
    product.api.wait_for("info", 2)
    product.disconnect().connect().window.wait_for_text("Connected to Amsterdam")

    product.choose_server("Berlin").dialog(SWITCH_QUESTION)
    product.command(Command.UPDATE_CONFIGURATION)  # must not change the lists under the question
    product.wait_for_log("Done fetching configuration", 3)
    product.answer(SWITCH_QUESTION, "Yes")
    product.window.wait_for_text("Connected to Berlin (Sirrow)")
    product.fetch()
    assert product.web.name in product.peers["berlin"].log() and product.selected_server() == "Berlin"
    wait_for(lambda: product.settings.configuration()["selectedServerID"] == "berlin", "the choice to be saved")


def test_what_cannot_be_used_is_greyed_or_refused(product):
    amsterdam = product.shadowsocks_server()
    usable = amsterdam["connections"][0]
    locked = api_catalog.connection("locked", "openvpn", ["remote 203.0.113.9 1194", "auth-user-pass"])
    amsterdam["connections"] += [locked, {**usable, "id": "spare", "name": "Spare & slow"}]
    offline = api_catalog.server("oslo", usable, state="offline")
    explained = api_catalog.server("rome", usable, state="offline")
    explained["status"]["description"] = "Closed for repairs until noon."
    product.offer(amsterdam, offline, api_catalog.server("paris", locked), explained).start().sign_in().connect()

    for server, title, words in [("Oslo", "Server not available", "Oslo is not available at the moment."),
                                 ("Rome", "Server not available", "Closed for repairs until noon."),
                                 ("Paris", "No selectable connections", "Paris has no selectable connections")]:
        text = product.choose_server(server).answer(title, "OK")
        assert words in text and text.count("Code V34A3") == 1
        wait_for(lambda: product.selected_server() == "Amsterdam", "the list to go back")

    product.connection_button.click()
    product.desktop.choose_from_menu(3)
    product.answer(SWITCH_QUESTION, "Yes")
    product.window.wait_for_text("Connected to Amsterdam (Spare & slow)")
    assert product.connection_button.text == "Spare && slow"


def test_the_keyboard_changes_the_server_and_the_protocol_follows(product):
    def server(name):
        return api_catalog.server(name, *(api_catalog.shadowsocks("203.0.113.9", 1, peers.CIPHERS[0], "x", id=kind)
                                          for kind in ("first", "second")))

    product.settings.set_values(SwitchProtocolsGlobally=True)
    product.offer(server("athens"), server("bern"), server("cairo")).start().sign_in()
    product.connection_button.click()
    product.desktop.choose_from_menu(2)
    wait_for(lambda: product.connection_button.text == "Second", "the second connection")

    product.choose_server("Bern").wait_for_log("Changed server selection to Bern (2 connections)")
    product.desktop.press("Down")
    product.wait_for_log("Changed server selection to Cairo")
    assert product.connection_button.text == "Second"

    combo = product.server_list
    combo.click()
    wait_for(lambda: combo.send(CB_GETDROPPEDSTATE), "the server list to open")
    product.desktop.press("Up", "Up", "Escape")
    wait_for(lambda: not combo.send(CB_GETDROPPEDSTATE), "the server list to close")
    assert product.selected_server() == "Cairo"
    product.desktop.press("Up")  # a change after all, to show that Escape made none
    product.wait_for_log("Changed server selection to Bern", 2)
    assert product.log().count("Changed server selection to") == 3


def test_pings_reach_the_list_and_order_it(product):
    unreachable = api_catalog.server("aaa", api_catalog.shadowsocks("198.51.100.1", 1, peers.CIPHERS[0], "x"))
    product.settings.set_values(pingServersForReachability=True, OrderServersForReachability=True)
    product.offer(unreachable, product.shadowsocks_server()).start().sign_in()
    wait_for(lambda: product.servers()[1:] == ["(N/A) Aaa"], "the ping")
    assert product.servers()[0].endswith(" ms) Amsterdam") and product.selected_server() == "(N/A) Aaa"


def test_the_kill_switch_stays_while_connected_and_goes_only_when_asked(product):
    def fail():
        wait_for(lambda: not product.world.client.ip("route show default"), "the kill switch to act")
        product.engines.crash(OPENVPN)

    product.settings.set_values(EnableHaltmere=True, EnableHotKeys=True)
    product.offer(product.openvpn_server()).start().sign_in()
    product.desktop.press("ctrl+alt+v")
    product.window.wait_for_text("Connected to Copenhagen (OpenVPN)")
    assert product.fetch(proxy=None).startswith("10.255.0.")
    product.window.send(WM_HOTKEY, CONNECT_KEY)

    fail()
    product.answer("VPN killswitch protection active", "Yes")
    product.window.wait_for_text("Connected to Copenhagen")

    fail()
    product.answer("VPN killswitch protection active", "No")
    product.window.wait_for_text("Disconnected and protected by VPN killswitch (V34A42)")
    assert not product.world.client.ip("route show default")
    product.window.child("Disable VPN killswitch").click()
    product.window.child("Connect")
    assert product.fetch(proxy=None) == CLIENT_IPV4
