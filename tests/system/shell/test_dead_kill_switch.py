"""A kill switch that dies while it is to protect, through the real GUI, service and haltmere: the window says
"protected" only while the network is closed, a kill switch that the user keeps is armed again, and one that the user
let go of stays gone."""

import time

import pytest

from rig import wait_for
from rig.engines import HALTMERE, OPENVPN, OWN_PROGRAMS, TUN2PROXY
from rig.world import CLIENT_IPV4, ROUTER_IPV4, ROUTER_IPV6

PROTECTED = "Disconnected and protected by VPN killswitch (V34A42)"
QUESTION = "VPN killswitch protection active"
STARTED = "Started the killswitch ("
PUT_BACK = "default route(s) that the killswitch took away"
WATCH_INTERVAL = 10  # seconds, as the GUI looks
TUNSHIM = OWN_PROGRAMS[1]


def service_log(product):
    """Which the GUI has the service write into its own logs folder."""
    return (product.settings.folder / "logs/helper.log").read_text(errors="replace")


def wait_for_service_log(product, text, count=1):
    wait_for(lambda: service_log(product).count(text) >= count, f"'{text}' in the service's log")


def defaults(product):
    client = product.world.client
    return client.ip("route show default") + client.run("ip", "-6", "route", "show", "default").stdout


def closed(product):
    return not defaults(product).strip()


def connect_with_kill_switch(product):
    product.settings.set_values(EnableHaltmere=True)
    product.offer(product.openvpn_server()).start().sign_in().connect()
    wait_for(lambda: closed(product), "the kill switch to close the way past the tunnel")


def keep_kill_switch_after_a_failure(product):
    connect_with_kill_switch(product)
    product.engines.crash(OPENVPN)
    product.answer(QUESTION, "No")
    product.window.wait_for_text(PROTECTED)


def bring_back_the_ipv4_default(product):
    """As a renewed lease would."""
    product.world.client.ip(f"route add default via {ROUTER_IPV4} dev eth0")


def bring_back_the_ipv6_default(product):
    """As a router's advertisement would."""
    product.world.client.run("ip", "-6", "route", "add", "default", "via", ROUTER_IPV6, "dev", "eth0", check=True)


def bring_back_both_defaults(product):
    bring_back_the_ipv4_default(product)
    bring_back_the_ipv6_default(product)


def kill_the_kill_switch(product, bring_back=bring_back_both_defaults):
    product.wine.kill(HALTMERE)
    wait_for_service_log(product, "ended without putting back")
    bring_back(product)


def reaches_the_internet_outside_the_tunnel(product):
    return product.world.client.run("curl", "-sS", "-m", 10, product.web.url("/"), check=False).stdout == CLIENT_IPV4


@pytest.mark.parametrize("bring_back", [bring_back_both_defaults, bring_back_the_ipv6_default],
                         ids=["both defaults back", "one family's default back"])
def test_a_kept_kill_switch_that_dies_is_armed_again_and_one_that_cannot_be_is_not_said_to_protect(product,
                                                                                                  bring_back):
    keep_kill_switch_after_a_failure(product)
    assert service_log(product).count(STARTED) == 1

    kill_the_kill_switch(product, bring_back)
    wait_for(lambda: closed(product), "the kill switch to be armed again")
    assert service_log(product).count(STARTED) == 2 and PROTECTED in product.window.texts()
    assert not reaches_the_internet_outside_the_tunnel(product)

    # Now it cannot run any more.
    program = product.wine.program_folder / HALTMERE
    working = program.read_bytes()
    product.wine.kill(HALTMERE)
    wait_for_service_log(product, "ended without putting back", 2)
    program.write_bytes(b"MZ, but no program")
    bring_back_the_ipv4_default(product)
    product.window.wait_for_text("Connection failed (V34A38)")
    assert PROTECTED not in product.window.texts()
    assert "The VPN killswitch could not be started again" in product.log()
    assert reaches_the_internet_outside_the_tunnel(product)

    # A connection decides about the kill switch anew: the one that could not be armed again is let go of first, and
    # what it took away goes back before the connection's own starts.
    program.write_bytes(working)
    product.connect()
    log = service_log(product)
    assert 0 <= log.rfind(PUT_BACK) < log.rfind(STARTED), log


def _disconnect(product):
    product.disconnect()


def _quit(product):
    product.quit()


@pytest.mark.parametrize("let_go", [_disconnect, _quit], ids=["a disconnect", "a quit"])
def test_a_kill_switch_let_go_of_while_it_is_to_be_armed_again_stays_gone(product, let_go):
    connect_with_kill_switch(product)
    kill_the_kill_switch(product)
    let_go(product)
    # Time for the look that would arm it again had it not been let go of, which would close the network: a late one
    # only goes unseen.
    time.sleep(WATCH_INTERVAL * 1.5)
    assert not closed(product) and reaches_the_internet_outside_the_tunnel(product), service_log(product)


def leave_a_tun_teardown_to_a_dead_kill_switch(product):
    """Xray in TUN mode whose engine takes both defaults as the tunnel comes up: the kill switch, started after,
    records none, and all that it holds closed once the tunnel has died and it has been killed is what the teardown
    left to it."""
    product.engines.tun2proxy_takes_defaults = True
    product.settings.set_values(EnableTunMode=True, EnableTunModeKillswitch=True)
    product.offer(product.xray_server()).start().sign_in().connect()
    wait_for_service_log(product, "tunnel routes present")
    product.engines.crash(TUN2PROXY)
    product.answer(QUESTION, "No")
    product.window.wait_for_text(PROTECTED)
    product.wine.kill(HALTMERE)
    wait_for_service_log(product, "closed its output")


# TUN mode whose engine takes both defaults as the tunnel comes up: the kill switch, started after, records none, and
# all that it holds closed once the tunnel has died is what the teardown left to it.
def test_what_a_tun_teardown_left_to_a_dead_kill_switch_stays_closed_and_protected_until_a_default_is_back(product):
    leave_a_tun_teardown_to_a_dead_kill_switch(product)

    # Past three of the service's looks and one of the GUI's.
    for _ in range(2 * (WATCH_INTERVAL + 2)):
        assert closed(product) and PROTECTED in product.window.texts(), service_log(product)
        time.sleep(0.5)
    assert not reaches_the_internet_outside_the_tunnel(product)

    bring_back_the_ipv6_default(product)
    wait_for(lambda: service_log(product).count(STARTED) == 2 and closed(product), "the kill switch to be armed again")
    assert PROTECTED in product.window.texts() and not reaches_the_internet_outside_the_tunnel(product)


def refuse_put_backs(product, *routers):
    """Has Windows refuse to add their routes, as it refuses one for an adapter that it cannot find."""
    (product.wine.drive_c / "refused routers.txt").write_text("".join(f"{router}\n" for router in routers))


def let_them_go_back(product):
    (product.wine.drive_c / "refused routers.txt").unlink()


# The user lets go of a kill switch that died holding what a TUN teardown left to it, and Windows refuses to put the
# defaults back: nothing holds the network closed then, nor says it does. A GUI started meanwhile arms nothing, and
# the service puts the defaults back as soon as Windows takes them.
def test_what_letting_go_could_not_put_back_comes_back_and_a_gui_started_meanwhile_arms_nothing(product):
    leave_a_tun_teardown_to_a_dead_kill_switch(product)

    refuse_put_backs(product, ROUTER_IPV4, ROUTER_IPV6)
    product.quit().start()
    for _ in range(2 * (WATCH_INTERVAL + 2)):  # past one of the GUI's looks and several of the service's
        assert closed(product) and PROTECTED not in product.window.texts(), service_log(product)
        time.sleep(0.5)

    let_them_go_back(product)
    wait_for(lambda: not closed(product), "the defaults to be back")
    time.sleep(WATCH_INTERVAL * 1.5)
    assert not closed(product) and reaches_the_internet_outside_the_tunnel(product), service_log(product)
    assert STARTED not in service_log(product) and not product.wine.process_ids(HALTMERE)
    assert PROTECTED not in product.window.texts()
    # Told in the log file that the GUI's claim began, once.
    assert service_log(product).count(f"Could not put back the default route via {ROUTER_IPV6} ") == 1


def test_the_connection_menu_keeps_its_connection_while_the_kill_switch_holds_the_network_closed(product, tmp_path):
    """Through a restart of the service, after which the program arms the kill switch again."""
    keep_kill_switch_after_a_failure(product)
    product.window.screenshot(tmp_path / "before the restart.png")
    assert product.connection_button.text == "OpenVPN"

    product.helper.kill()
    product.wine.kill(HALTMERE)
    bring_back_both_defaults(product)
    product.helper.start()
    wait_for(lambda: closed(product), "the kill switch to be armed again")
    product.window.wait_for_text(PROTECTED)
    # Past the network monitor's and the watch's next looks.
    time.sleep(WATCH_INTERVAL * 2.5)
    product.window.screenshot(tmp_path / "after the restart.png")
    assert product.connection_button.text == "OpenVPN" and product.connection_button.enabled
    assert PROTECTED in product.window.texts() and closed(product)


def test_the_watch_asks_nothing_while_a_teardown_that_keeps_the_kill_switch_holds_the_service(product):
    connect_with_kill_switch(product)
    # An OpenVPN that hangs: the service waits for it to end, holding its library, for longer than the watch's interval
    # and the question's 5 s together.
    product.engines.freeze(OPENVPN, TUNSHIM)
    # The uplink's address changes, so the connection is stopped, and the kill switch kept.
    product.world.client.ip(f"address del {CLIENT_IPV4}/24 dev eth0", "address add 192.168.77.3/24 dev eth0")
    product.answer(QUESTION, "No")
    product.window.wait_for_text(PROTECTED)
    log = product.log()
    assert "HALTMERE_ACTIVE: no reply from the VPN helper" not in log, log
