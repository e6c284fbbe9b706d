"""What the main window tells of trouble found elsewhere, brought about by the real conditions."""

import time

from rig import wait_for
from rig.product import Command
from rig.scripted_http import Reply

CLOCK_TITLE = "Wrong date and time"
CLOCK_ADVICE = (" With a difference of 10 minutes or more, some VPN servers can refuse connections, so the VPN might not"
                " work or might have connectivity problems.\n\nOpen Settings > Time & language > Date & time, turn on"
                " \"Set time automatically\" and \"Set time zone automatically\" (or check the time zone), and click"
                " \"Sync now\".\n\nCode V34A46")
LOOP_TITLE = "Another program interferes with the VPN"
LOOP_TEXT = ("Another program on this computer seems to send the connections of the VPN back into Morvane. The VPN"
             " cannot work this way, and the connections pile up.\n\nThis is often another VPN, a proxy tool, or"
             " security software that filters the network traffic. If the VPN does not work, quit that program, or"
             " turn off its VPN, proxy or filter, and connect again.\n\nCode V34A47")
LOOP_FOUND = "Proxy loop: another program sent"
REACHABILITY_TITLE = "VPN connection problem"
REACHABILITY_TEXT = ("Something appears to be wrong with the VPN connection: the VPN server could not be reached through"
                     " it. Consider switching to a different server or connection type.\n\nCode V34A45")
XRAY_SOCKS = "127.0.0.1:16005"
SUSPENDED = Reply(403, headers={"X-Suspension-Reason": "invoice_overdue"})
SUSPENSION_ADVICE = ("The app keeps your settings and server list, and checks the account again on its normal schedule."
                     " It works again as soon as your provider restores the account.")
SUSPENSION_TEXT = "Your account is suspended because an invoice is overdue.\n\nCode V34A67"


def clock_text(offset):
    return f"The clock of this computer is {offset} the time of the VPN servers.{CLOCK_ADVICE}"


def test_a_wrong_clock_is_told_when_it_turns_wrong_either_way(product):
    def update():
        count = product.log().count("Done fetching configuration")
        product.command(Command.UPDATE_CONFIGURATION)
        product.wait_for_log("Done fetching configuration", count + 1)

    product.api.clock_offset = 2 * 3600 + 3 * 60  # the provider's servers are ahead
    product.start().window.child("Login")  # told already while signing in, where it hinders most
    assert product.dialog(CLOCK_TITLE).texts().count(clock_text("2 hours 3 minutes behind")) == 1
    product.answer(CLOCK_TITLE, "OK")
    product.sign_in()
    update()  # still as wrong: nothing new to tell
    assert not product.desktop.find_all(CLOCK_TITLE)

    product.api.clock_offset = 0
    update()
    product.wait_for_log("Clock: the clock is right again")
    product.api.clock_offset = -25 * 60
    update()
    assert clock_text("25 minutes ahead of") in product.dialog(CLOCK_TITLE).texts()
    product.answer(CLOCK_TITLE, "OK")


def test_the_vpns_own_connections_coming_back_are_told_until_silenced(product):
    def loop_back():
        """As a program does that sends every connection of the computer, the VPN's own too, to the local proxy."""
        peer = product.peers["dublin"]
        for _ in range(5):
            product.world.client.run("curl", "-sS", "-m", 5, "--socks5", XRAY_SOCKS,
                                     f"http://{peer.address}:{peer.port}/", check=False)

    product.settings.set_values(EnableTunMode=False)
    product.offer(product.xray_server()).start().sign_in().connect()
    loop_back()
    product.wait_for_log(LOOP_FOUND)
    dialog = product.dialog(LOOP_TITLE)
    assert LOOP_TEXT in dialog.texts()
    dialog.child("Do not show this again until Morvane quits").click()
    product.answer(LOOP_TITLE, "OK")
    product.wait_for_log("Proxy loop alert turned off until the app quits")

    product.disconnect().connect()  # a new connection watches anew
    loop_back()
    product.wait_for_log(LOOP_FOUND, 2)
    time.sleep(3)  # the dialog would be up by now
    assert not product.desktop.find_all(LOOP_TITLE)


def test_a_server_unreachable_through_the_tunnel_is_told(product):
    product.tunnel_test.close()
    product.start().sign_in().connect()
    assert REACHABILITY_TEXT in product.dialog(REACHABILITY_TITLE).texts()
    product.answer(REACHABILITY_TITLE, "OK")
    assert "The VPN server does not answer through the tunnel (V34A45)" in product.log()
    product.window.wait_for_text("Connected to Amsterdam")


def test_account_notices_are_balloons_only_while_the_window_is_hidden(product):
    product.start().sign_in().window.close()
    wait_for(lambda: not product.window.visible, "the window to hide")
    product.api.override("info", SUSPENDED)
    product.command(Command.UPDATE_CONFIGURATION)
    balloon = product.desktop.window(kind="tooltips_class32")  # as Wine's own tray shows it
    assert balloon.text == SUSPENSION_TEXT

    product.wine.run(product.program)  # a second start brings the window back
    wait_for(lambda: product.window.visible, "the window to show")
    product.api.override("info", None)
    product.command(Command.UPDATE_CONFIGURATION)
    product.wait_for_log("Done fetching configuration", 2)
    product.api.override("info", SUSPENDED)  # a new suspension, which alone is told
    product.command(Command.UPDATE_CONFIGURATION)
    box = product.answer("Account suspended", "OK").split("\n", 1)[1]
    assert box == SUSPENSION_TEXT.replace("\n\nCode", f"\n\n{SUSPENSION_ADVICE}\n\nCode")


def test_update_this_app_tells_why_a_build_without_an_update_key_does_not_update_itself(product):
    product.start().sign_in().options_button.click()
    product.desktop.choose_from_menu(6)  # after Log out, Preferences, Help, View log and Update configuration
    told = product.answer("Update this app", "OK")
    assert ("This build of Velquin does not update itself: it was built without the public key that vouches for its"
            " updates.\n\nTo update it, install a newer version from your provider.") in told
    assert "updates are off, because it was built without the public key" in product.log()
