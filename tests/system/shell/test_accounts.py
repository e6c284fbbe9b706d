"""Signing in and out, and what the main window says about the account."""

import time

from rig import api_catalog, wait_for
from rig.api_server import PASSWORD, USERNAME
from rig.product import Command
from rig.scripted_http import Reply

API_FAILURE = "API server communication failure"
DAY = 86_400
EM_GETSEL = 0xB0


def test_the_account_and_the_choice_outlive_a_restart_but_not_a_log_out(product):
    product.offer(product.shadowsocks_server("amsterdam"), product.shadowsocks_server("zurich"))
    product.start().sign_in().choose_server("Zurich")
    wait_for(lambda: product.settings.configuration().get("selectedServerID") == "zurich", "the choice to be saved")
    product.quit()

    product.settings.set_values(autoConnectToVPNUponLaunch=True)
    product.start().window.wait_for_text("Connected to Zurich (Shadowsocks)")
    assert product.servers() == ["Amsterdam", "Zurich"] and len(product.api.received("login")) == 1

    product.options_button.click()
    product.desktop.choose_from_menu(1)
    product.window.child("Login")
    assert product.api.received("logout") and not product.wine.process_ids("com.zembric.drovel.exe")
    product.quit().start().window.child("Login")


def test_a_refused_login_is_explained_and_can_be_corrected_or_quit_with_the_box_open(product):
    product.start().submit_credentials(password="wrong")
    assert "Login failed: Please verify" in product.answer(API_FAILURE, "OK")
    product.window.child("Login")
    username, password = product.window.children(kind="Edit")
    assert (username.text, password.text_length) == (USERNAME, len("wrong"))
    assert username.send(EM_GETSEL) == len(USERNAME) * 0x10001  # the caret stands behind the name

    product.api.script("login", Reply(429, headers={"X-Login-Cleanup-URL": "https://www.example/logins"}))
    product.submit_credentials(password=PASSWORD)
    product.dialog(API_FAILURE).wait_for_text("Do you want to open https://www.example/logins?")
    product.quit()


def test_alerts_come_one_by_one_and_only_once(product):
    product.api.alerts = [api_catalog.alert(1, "info", "Welcome"), api_catalog.alert(2, "warning", "Expiry")]
    product.start().submit_credentials()
    assert "Do not show" not in product.answer("Welcome", "OK")
    assert "Do not show" in product.answer("Expiry", "OK")
    product.wait_until_ready().quit().start().wait_until_ready()
    assert product.api.wait_for("message", 2).parameters["last_id"] == "2"
    product.connect()


def test_the_status_follows_an_update_that_is_slow_fails_or_meets_a_suspension(product):
    product.start().sign_in()
    answers = []
    product.api.override("info", lambda _: wait_for(lambda: answers)[-1])
    product.command(Command.UPDATE_CONFIGURATION)
    product.window.wait_for_text("Updating server list (forced)")
    assert product.window.children(kind="SysAnimate32")

    answers.append(Reply(400))
    product.window.wait_for_text("Server list update failed (V34A39)\nNext try at ")
    assert not product.window.children(kind="SysAnimate32")

    answers.append(Reply(403, headers={"X-Suspension-Reason": "invoice_overdue"}))
    product.command(Command.UPDATE_CONFIGURATION)
    assert "Code V34A67" in product.answer("Account suspended", "OK")
    product.window.wait_for_text("Account suspended (V34A67)")
    assert product.servers() == ["Amsterdam"]


def test_a_stale_configuration_is_shown_but_cannot_be_used(product):
    product.start().sign_in().quit()
    product.age_configuration(4 * DAY)
    product.api.override("hello", Reply(500))
    product.start()
    wait_for(lambda: product.connection_button.text.startswith("Shadow"), "the stored servers")
    wait_for(lambda: product.figure("Configuration:"), "the date")
    assert product.figure("Configuration:").startswith(time.strftime("%Y-%m-%d", time.gmtime(time.time() - 4 * DAY)))
    assert not product.connect_button.enabled
