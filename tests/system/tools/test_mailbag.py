"""mailbag against a stand-in mail program."""

import pytest


@pytest.mark.parametrize("mapi", ["mapi32.dll", "mapi32_narrow.dll"])
def test_the_files_are_attached_in_order_whatever_their_path(wine, mapi):
    wine.install(mapi, rename="mapi32.dll")
    files = [wine.temp / "日志 log.txt", wine.temp / "a.txt"]
    for file, text in zip(files, ["first", "second"]):
        file.write_text(text)
    wine.run(wine.install("mailbag.exe"), "-LOGFILE", *files, "-body", "old", "-body", "-new", "-To", "help@example.org",
             check=True)
    assert (wine.drive_c / "mail.txt").read_text().splitlines() == [
        "To: help@example.org", "Subject: ", "Body: -new", "Attached: first", "Attached: second"]


def test_each_failure_has_its_text_and_exit_code(wine):
    mailbag = wine.install("mailbag.exe", "mapi32.dll")
    for arguments, code, text in [
        ("", 1, "mailbag.exe usage :"),
        ("-logfile -to a", 2, "the -logfile argument is missing"),
        ("-logfile a -to", 2, "the -to argument is missing"),
        ("-logfile a -to b -subject cancel", 4, "MAPISendMail failed with status 1"),
    ]:
        result = wine.run(mailbag, *arguments.split())
        assert result.returncode == code and text in result.stdout + result.stderr


def test_without_a_mail_program_the_status_of_windows_own_mapi_is_reported(wine):
    mailbag = wine.install("mailbag.exe")
    wine.install("mapi32_no_client.dll", rename="mapi32.dll")
    result = wine.run(mailbag, "-logfile", "a", "-to", "b")
    assert result.returncode == 4 and "MAPISendMail failed with status 2" in result.stderr
