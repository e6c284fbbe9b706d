"""The help window and the log window."""

from rig import wait_for
from rig.product import Command

RICH_EDIT = "RichEdit50W"
EM_GETFIRSTVISIBLELINE = 0xCE


def test_the_help_is_searched_and_escape_clears_before_it_closes(product):
    product.start().window.child("Login")
    product.command(Command.HELP)
    window = product.desktop.window("Help")
    text = window.child(kind=RICH_EDIT)
    wait_for(lambda: "V34A23" in text.text and "V34A47" in text.text, "the whole catalogue")

    window.child(kind="Edit").type("v34a47")
    wait_for(lambda: "V34A23" not in text.text and "V34A47" in text.text, "the one entry")
    product.desktop.press("Escape")
    wait_for(lambda: "V34A23" in text.text, "the whole catalogue again")
    product.desktop.press("Escape")
    window.wait_until_closed()


def test_the_log_is_followed_shared_and_cleared(product):
    def update():
        count = text.text.count("Done fetching")
        product.command(Command.UPDATE_CONFIGURATION)
        wait_for(lambda: text.text.count("Done fetching") > count, "the new lines")
        return text.send(EM_GETFIRSTVISIBLELINE)

    product.start().sign_in().window.activate()
    product.desktop.press("ctrl+l")
    window = product.desktop.window("Log viewer")
    text = window.child(kind=RICH_EDIT)
    following = update()
    assert following > 0
    window.child("Follow").click()
    wait_for(lambda: not window.child("Follow").checked, "the box to be cleared")
    assert update() <= text.send(EM_GETFIRSTVISIBLELINE) == update()

    window.child("Share").click()
    product.desktop.choose_from_menu(1)
    mail = product.wine.drive_c / "mail.txt"
    wait_for(mail.exists, "the mail")
    assert mail.read_text().startswith("To: support@morvane.example") and "Install ID" in mail.read_text()

    window.child("Clear").click()
    wait_for(lambda: "Done fetching" not in text.text, "the view to be cleared")
    assert "Install ID" in product.log()
    window.child("Dismiss").click()
    window.wait_until_closed()


def test_a_log_that_no_mail_program_takes_is_left_for_the_user_to_attach(product):
    product.wine.install("mapi32_no_client.dll", rename="mapi32.dll")
    product.start().sign_in().window.activate()
    product.command(Command.VIEW_LOG)
    product.desktop.window("Log viewer").child("Share").click()
    product.desktop.choose_from_menu(1)

    text = product.answer("Log not sent", "OK")
    assert "No mail program took the log, so nothing was sent." in text
    assert "to support@morvane.example" in text
    assert text.endswith(product.wine.windows_path(product.settings.folder / "logs"))
    assert "MAPISendMail failed with status 2" in product.log()
