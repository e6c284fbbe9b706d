"""The connectivity trace, worked through its window."""

import zipfile

import pytest

from rig import wait_for
from rig.desktop import WM_CLOSE
from rig.product import ADVANCED
from rig.trace_window import TITLE, choose_file, start_trace, trace_file, trace_folder

RICH_EDIT = "RichEdit50W"
NO_PROGRAM = "No program (an .exe) or folder at this path."


@pytest.fixture
def window(product):
    product.settings.set_values(TraceConnectivity=True)
    return product.start().desktop.window(TITLE)


def test_a_trace_is_recorded_analysed_exported_and_opened_again(product, window):
    product.sign_in().connect()
    start_trace(window)
    assert not any(window.child(text).enabled for text in ("Export trace", "Clear trace", "Analysis", "Simple probing"))

    window.child("Stop trace").click()
    report = window.wait_for_text("Analysis of")
    window.wait_for_text(" not exported yet")
    window.child("Clear trace").click()
    assert "is not exported yet" in product.answer("Clear the trace?", "Cancel")
    recorded = trace_file(product).read_bytes()

    (product.wine.drive_c / "locked").mkdir()
    product.wine.host.run("mount", "-t", "tmpfs", "-o", "ro", "tmpfs", product.wine.drive_c / "locked")
    window.child("Export trace").click()
    choose_file(product, "Export trace", r"C:\locked\sent.zip")
    assert "Code V34A57" in product.answer("The trace could not be exported", "OK")

    window.child("Export trace").click()
    choose_file(product, "Export trace", r"C:\sent")
    window.wait_for_text(r"Exported to C:\sent.zip")
    with zipfile.ZipFile(product.wine.drive_c / "sent.zip") as archive:
        assert archive.read("connectivity-trace.txt") == recorded
        assert {"lumrel.log", "analysis.txt"} <= set(archive.namelist())
    assert not trace_file(product)
    wait_for(lambda: not window.child(kind=RICH_EDIT).text.strip(), "the empty live view")

    window.child("Open exported trace…").click()
    choose_file(product, "Open exported trace", r"C:\sent.zip")
    assert window.wait_for_text("Exported trace: sent.zip").endswith(report)
    window.child("Close exported trace").click()

    (product.wine.drive_c / "letter.zip").write_text("Dear support, " * 10)
    window.child("Open exported trace…").click()
    choose_file(product, "Open exported trace", r"C:\letter.zip")
    window.wait_for_text("letter.zip holds no connectivity trace that could be analysed: ")


def test_a_focus_is_chosen_and_quitting_closes_the_running_trace(product, window):
    window.child("Attention focus: App with busiest connections ▾").click()
    product.desktop.choose_from_menu(3)
    dialog = product.desktop.window("Attention focus: manual")
    path = dialog.child(kind="Edit")
    path.set_text(r"C:\windows\win.ini")
    dialog.wait_for_text(NO_PROGRAM)
    assert not dialog.child("Focus").enabled and not window.enabled
    path.set_text(r'"%windir%\notepad.exe"')
    dialog.wait_for_text(r"C:\windows\notepad.exe")
    dialog.child("Focus").click()
    window.child("Attention focus: notepad.exe ▾")

    start_trace(window)
    product.quit()
    recorded = trace_file(product).read_text()
    assert r"attention focus: the program C:\windows\notepad.exe" in recorded
    assert recorded.rstrip().splitlines()[-1].startswith("=== Connectivity trace stopped ")


def test_the_window_follows_the_main_window_and_the_setting(product, window):
    window.send(WM_CLOSE)
    start_trace(window)
    product.window.close()
    window.wait_until_closed()
    product.wine.run(product.program)
    wait_for(lambda: window.visible, "the window to return")

    setting = product.preferences(ADVANCED).child(TITLE)
    setting.click()
    window.wait_until_closed()
    wait_for(lambda: "=== Connectivity trace stopped " in trace_file(product).read_text(), "the trace to stop")
    setting.click()
    window = product.desktop.window(TITLE)
    window.wait_for_text(" not exported yet")

    window.child("Clear trace").click()
    product.answer("Clear the trace?", "Clear trace")
    window.wait_for_text("Not running")
    assert not trace_file(product)


def test_simple_probing_is_turned_on_only_when_confirmed(product, window):
    box = window.child("Simple probing")
    box.click()
    product.answer("Turn on simple probing?", "Cancel")
    assert not box.checked
    box.click()
    product.answer("Turn on simple probing?", "Turn on simple probing")
    wait_for(lambda: box.checked, "the box to be checked")
    start_trace(window)
    product.wait_for_log("Connectivity trace started with simple probing")


# Apps of a stopped trace, and what the chooser lists for them.
APPS_TRACE = """=== Connectivity trace started 2024-03-05 23:59:45 +0100 ===
# trace format: 3
23:59:45.000 # connection: "Tokyo" xray connected
23:59:50.000 - browser tcp 192.0.2.1 port 443 through the system proxy, after 5.0 s: counts unknown
23:59:51.000 ! mailer tcp 192.0.2.2 port 443 through the system proxy, after 5.0 s: counts unknown
23:59:52.000 ! mailer tcp 192.0.2.3 port 443 through the system proxy, after 5.0 s: counts unknown
=== Connectivity trace stopped 2024-03-05 23:59:55 +0100 ===
"""
APP_ITEMS = ["Not sure", "mailer — 2 of 2 destinations with trouble", "browser — 1 destination"]



def test_the_chosen_app_is_analysed_and_exported(product):
    trace_folder(product).mkdir(parents=True)
    (trace_folder(product) / "connectivity-trace.txt").write_text(APPS_TRACE)
    product.settings.set_values(TraceConnectivity=True)
    window = product.start().desktop.window(TITLE)
    chooser = window.child(kind="ComboBox")
    wait_for(lambda: chooser.items() == APP_ITEMS, "the apps of the trace")

    chooser.click()
    product.desktop.press("Down", "Down", "Return")
    window.wait_for_text("Analysis of the connectivity trace, for browser")
    window.child("Export trace").click()
    choose_file(product, "Export trace", r"C:\sent")
    window.wait_for_text(r"Exported to C:\sent.zip")
    with zipfile.ZipFile(product.wine.drive_c / "sent.zip") as archive:
        assert archive.read("analysis.txt").decode().startswith("Analysis of the connectivity trace, for browser")

