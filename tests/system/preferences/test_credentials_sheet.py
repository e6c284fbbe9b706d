"""The sign-in sheet of the real program, worked with mouse and keyboard."""

import time

from rig import wait_for
from rig.api_server import PASSWORD, USERNAME


def test_the_sheet_offers_registration_drops_blanks_and_signs_in_on_enter(product):
    product.start()
    product.window.child("Create new account.")  # shown once the API server has named the page

    username, password = product.window.children(kind="Edit")
    username.type(f"{USERNAME[:2]} {USERNAME[2:]}\t")
    wait_for(lambda: username.text == USERNAME, "the blank to vanish")
    product.desktop.press("Return")  # in the password field, still empty
    time.sleep(1)
    assert not product.api.received("login") and product.window.child("Login")

    password.type(f" {PASSWORD}")
    wait_for(lambda: password.text_length == len(PASSWORD), "the blank to vanish")
    product.desktop.press("Return")
    product.wait_until_ready()
    assert product.api.wait_for("login").parameters["username"] == USERNAME
