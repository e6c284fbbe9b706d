"""The connectivity trace, worked through its window."""

import zipfile

import pytest

from rig import wait_for
from rig.desktop import POPUP_MENU, WM_CLOSE
from rig.product import ADVANCED
from rig.trace_window import TITLE, choose_file, focus_button, start_trace, trace_file, trace_folder

RICH_EDIT = "RichEdit50W"
NO_PROGRAM = "No program (an .exe) or folder at this path."
EM_GETSEL, EM_SETSEL, EM_GETLINECOUNT, EM_GETFIRSTVISIBLELINE = 0xB0, 0xB1, 0xBA, 0xCE
WM_VSCROLL, SB_BOTTOM = 0x115, 7
EARLIER_LINES = "Earlier lines are not shown here. The exported trace has them all."
PROGRAMS = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs"
USERS_PROGRAMS = r"C:\users\root\AppData\Roaming\Microsoft\Windows\Start Menu\Programs"
TOOL = r"C:\Program Files\Tool"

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


@pytest.fixture
def window(product):
    product.settings.set_values(TraceConnectivity=True)
    return product.start().desktop.window(TITLE)


def numbered_lines(start, end):
    return "".join(f"line {number:05}\n" for number in range(start, end))


def selection(view):
    packed = view.send(EM_GETSEL)
    return packed & 0xFFFF, packed >> 16 & 0xFFFF


def choose_installed_app(product, window, position):
    focus_button(window).click()
    product.desktop.window(kind=POPUP_MENU)
    product.desktop.press("Down", "Down", "Right", *["Down"] * (position - 1), "Return")
    wait_for(lambda: not product.desktop.find_all(kind=POPUP_MENU), "the menu to close")


def stored_focus(product):
    return product.settings.values().get("TraceAttentionFocus")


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
    window.child("Attention focus: App with busiest connections ▼").click()
    product.desktop.choose_from_menu(3)
    dialog = product.desktop.window("Attention focus: manual")
    path = dialog.child(kind="Edit")
    path.set_text(r"C:\windows\win.ini")
    dialog.wait_for_text(NO_PROGRAM)
    assert not dialog.child("Focus").enabled and not window.enabled
    path.set_text(r'"%windir%\notepad.exe"')
    dialog.wait_for_text(r"C:\windows\notepad.exe")
    dialog.child("Focus").click()
    window.child("Attention focus: notepad.exe ▼")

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


def test_the_focus_is_an_installed_app_or_a_program_found_or_typed(product):
    wine = product.wine
    wine.unix_path(TOOL).mkdir(parents=True)
    for program in ("tool.exe", "helper.exe", "unins000.exe"):
        (wine.unix_path(TOOL) / program).write_bytes(b"MZ")
    shortcuts = {
        # Not listed, though they would come first: uninstallers by name and by program, a missing program, and a
        # shortcut three folders down.
        rf"{PROGRAMS}\Tool\0 Uninstall Tool": rf"{TOOL}\tool.exe",
        rf"{PROGRAMS}\Tool\1 Remove Tool": rf"{TOOL}\unins000.exe",
        rf"{USERS_PROGRAMS}\2 Gone": rf"{TOOL}\gone.exe",
        rf"{PROGRAMS}\Tool\Deep\Deeper\3 Deep": r"C:\windows\notepad.exe",
        # A program of the Windows folder is focused alone, another one with its folder, which is listed once.
        rf"{PROGRAMS}\A very long application name of forty chars": r"C:\windows\regedit.exe",
        rf"{USERS_PROGRAMS}\Notepad": r"C:\windows\notepad.exe",
        rf"{PROGRAMS}\Tool\Tool": rf"{TOOL}\tool.exe",
        rf"{PROGRAMS}\Tool\Tool Helper": rf"{TOOL}\helper.exe",
    }
    for shortcut, target in shortcuts.items():
        wine.make_shortcut(wine.unix_path(shortcut + ".lnk"), wine.unix_path(target))
    product.settings.set_values(TraceConnectivity=True)
    window = product.start().desktop.window(TITLE)

    for position, focus, caption in ((1, r"C:\windows\regedit.exe", "A very long application name of…"),
                                     (2, r"C:\windows\notepad.exe", "Notepad"), (3, TOOL, "Tool")):
        choose_installed_app(product, window, position)
        wait_for(lambda: stored_focus(product) == focus, f"the focus {focus}")
        assert focus_button(window).text.startswith(f"Attention focus: {caption}")

    focus_button(window).click()
    product.desktop.choose_from_menu(3)
    dialog = product.desktop.window("Attention focus: manual")
    dialog.child("Find…").click()
    choose_file(product, "Choose the program", rf"{TOOL}\helper.exe")
    path = dialog.child(kind="Edit")
    wait_for(lambda: path.text == rf"{TOOL}\helper.exe" and dialog.child("Focus").enabled, "the program found")

    path.set_text(r"\\fileserver\share\tool.exe")  # looked at by a background job
    dialog.wait_for_text(NO_PROGRAM)
    path.set_text(r"\\fileserver\share\helper.exe")
    path.set_text(TOOL + "\\\\")  # before that job ends: its late answer is dropped
    wait_for(lambda: TOOL in dialog.texts() and dialog.child("Focus").enabled, "the folder to be taken")
    dialog.child("Focus").click()
    wait_for(lambda: stored_focus(product) == TOOL, "the typed focus")


def test_the_live_view_keeps_its_last_lines_and_the_readers_place(product):
    trace_folder(product).mkdir(parents=True)
    trace = trace_folder(product) / "connectivity-trace.txt"
    trace.write_text(numbered_lines(0, 4990))
    product.settings.set_values(TraceConnectivity=True)
    window = product.start().desktop.window(TITLE)
    view = window.child(kind=RICH_EDIT)
    wait_for(lambda: view.send(EM_GETLINECOUNT) == 4991, "the trace to be shown")

    view.send(EM_SETSEL, 1100, 1110)  # "line 00100", which comes into sight; each line ends in one character
    with trace.open("a") as file:
        file.write(numbered_lines(4990, 5010))
    wait_for(lambda: "line 05009" in view.text, "the new lines")
    assert view.text.startswith("line 00010\r\n") and view.send(EM_GETLINECOUNT) == 5001
    assert EARLIER_LINES in window.texts()
    # Where the view then rests is not judged: Wine scrolls EM_LINESCROLL by a line height of its own.
    assert selection(view) == (990, 1000)

    view.click(button=3)
    product.desktop.choose_from_menu(1)
    view.click(button=3)
    product.desktop.choose_from_menu(2)
    assert selection(view) == (0, 5000 * len("line 00000\r") + 1)
    focus_button(window).click()
    product.desktop.choose_from_menu(3)
    dialog = product.desktop.window("Attention focus: manual")
    dialog.child(kind="Edit").click()
    product.desktop.press("ctrl+a", "ctrl+v")
    wait_for(lambda: dialog.child(kind="Edit").text == "line 00100", "what was copied")
    dialog.close()

    view.send(WM_VSCROLL, SB_BOTTOM)
    first_shown = view.send(EM_GETFIRSTVISIBLELINE)
    with trace.open("a") as file:
        file.write(numbered_lines(5010, 5100))
    wait_for(lambda: "line 05099" in view.text, "more lines")
    assert view.send(EM_GETFIRSTVISIBLELINE) == first_shown  # still at the end

    for keys, button in (("Tab", "Start trace"), ("shift+Tab", "Export trace")):
        view.click()
        product.desktop.press(keys)
        wait_for(lambda: window.focus and window.focus.text == button, f"{keys} to reach {button}")


def test_the_window_is_resized_moved_and_placed_where_it_was(product):
    product.settings.set_values(TraceConnectivity=True)
    window = product.start().desktop.window(TITLE)
    view, button = window.child(kind=RICH_EDIT), window.child("Open exported trace…")
    frame = product.wine.host.run("xdotool", "search", "--name", f"^{TITLE}$", env=product.wine.environment)
    for width, height in ((300, 100), (1000, 700)):
        product.desktop.xdotool("windowsize", frame.stdout.split()[0], width, height)
        width, height = max(width, 640), max(height, 240)  # the smallest it can be
        wait_for(lambda: view.box[2] - view.box[0] == width, f"a width of {width}")
        assert window.box[2] - button.box[2] == 18 and view.box[3] - view.box[1] == height - 162

    main = product.window.box
    left, top = window.box[:2]
    product.desktop.xdotool("mousemove", left + 300, top + 10, "sleep", 0.3, "mousedown", 1, "sleep", 0.3,
                            "mousemove", left + 360, top + 110, "sleep", 0.3, "mousemove", left + 400, top + 210,
                            "sleep", 0.3, "mouseup", 1)
    wait_for(lambda: window.box[:2] == [left + 100, top + 200], "the window to move")
    moved = window.box
    product.quit().start()
    window = product.desktop.window(TITLE)
    assert window.box == moved

    product.quit().settings.set_values(TraceWindowPositionLeft=5000, TraceWindowPositionTop=5000,
                                       TraceWindowPositionRight=5700, TraceWindowPositionBottom=5400)
    window = product.start().desktop.window(TITLE)
    assert window.box[0] == main[2] + 12  # beside the main window: the saved place is on no screen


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


def test_a_failed_start_says_why_and_a_reset_ends_the_trace_and_deletes_it(product, window):
    trace_folder(product).parent.mkdir(parents=True, exist_ok=True)
    trace_folder(product).write_text("in the way")
    window.child("Start trace").click()
    assert "The trace folder could not be created.\n\nCode V34A56" in product.answer("The trace could not start", "OK")
    assert "Not running" in window.texts() and window.child("Start trace").enabled

    trace_folder(product).unlink()
    start_trace(window)
    product.preferences(ADVANCED).child("Reset", "Button").click()
    product.answer("Reset Lumrel?", "OK")
    product.wait_for_exit()
    product.attach().window.child("Login")
    assert not trace_folder(product).exists()
