"""The connectivity trace's window, worked as a user would."""

TITLE = "Trace connectivity"


def start_trace(window):
    """Returns when the first probe has been recorded."""
    window.child("Start trace").click()
    window.wait_for_text("Running since ")
    window.wait_for_text(" gw=")


def choose_file(product, title, path):
    """Answers the window's file dialog with a Windows path."""
    dialog = product.dialog(title)
    dialog.child(kind="Edit").set_text(path)
    dialog.activate()
    product.desktop.press("Return")
    dialog.wait_until_closed()


def trace_file(product):
    """The trace that is being or has been recorded, until it is exported or cleared."""
    return next(product.wine.drive_c.glob("users/**/connectivity-trace.txt"), None)


def trace_folder(product):
    """Where the trace is kept; not made before the first trace."""
    return product.wine.temp / "lumrel/Morvane/trace"


def focus_button(window):
    return next(button for button in window.children(kind="Button") if button.text.startswith("Attention focus: "))
