"""Looks at the windows of a world and works them as a user does, with the display's real mouse and keyboard."""

import json
import subprocess

from .paths import built
from .waiting import wait_for

WM_GETTEXTLENGTH, WM_CLOSE, WM_COMMAND, BM_GETCHECK = 0xE, 0x10, 0x111, 0xF0
MESSAGE_BOX, POPUP_MENU = "#32770", "#32768"


def set_dpi(wine, dpi):
    """Holds for the programs that start afterwards."""
    wine.run("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d", dpi, "/f", check=True)


class Desktop:
    def __init__(self, wine):
        self.wine = wine
        ready = wine.prefix / "window-manager-ready"
        wine.host.spawn("openbox", "--sm-disable", "--startup", f"touch {ready}", env=wine.environment)
        wait_for(ready.exists, "the window manager")
        self._reader = wine.spawn(built("window_reader.exe"), stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, action, **arguments):
        print(json.dumps({"action": action, **arguments}), file=self._reader.stdin, flush=True)
        return json.loads(self._reader.stdout.readline())

    def find_all(self, text=None, kind=None, parent=0):
        """The visible windows with exactly that text and of that class."""
        return [Window(self, found["handle"]) for found in self.ask("list", handle=parent)
                if text in (None, found["text"]) and (kind or found["kind"]).lower() == found["kind"].lower()]

    def window(self, text=None, kind=None, parent=0):
        """Waits for a visible window."""
        return wait_for(lambda: self.find_all(text, kind, parent), f"the window {text or kind}", interval=0.1)[0]

    def hidden_window(self, kind):
        """Waits for a top-level window of that class, visible or not."""
        return Window(self, wait_for(lambda: self.ask("find", text=kind), f"a window of the class {kind}"))

    def press(self, *keys):
        """Keys by their X names, such as "ctrl+l" or "Escape"."""
        self.xdotool("key", *keys)

    def xdotool(self, *arguments):
        self.wine.host.run("xdotool", *arguments, env=self.wine.environment)

    def choose_from_menu(self, position):
        """Takes the enabled item at that position, from 1, of the menu that pops up."""
        self.window(kind=POPUP_MENU)
        self.press(*["Down"] * position, "Return")
        wait_for(lambda: not self.find_all(kind=POPUP_MENU), "the menu to close")


class Window:
    """A window or control. `kind`, `text`, `id`, `box`, `visible` and `enabled` are read afresh each time."""

    def __init__(self, desktop, handle):
        self.desktop = desktop
        self.handle = handle

    def __getattr__(self, name):
        facts = self._ask("describe")
        if name not in facts:
            raise AttributeError(name)
        return facts[name]

    @property
    def checked(self):
        return self.send(BM_GETCHECK) == 1

    @property
    def text_length(self):
        """Known also of a password field."""
        return self.send(WM_GETTEXTLENGTH)

    def child(self, text=None, kind=None):
        return self.desktop.window(text, kind, self.handle)

    def children(self, text=None, kind=None):
        return self.desktop.find_all(text, kind, self.handle)

    def texts(self):
        """What the visible controls say, in the order of their creation."""
        return [found["text"] for found in self._ask("list") if found["text"]]

    def wait_for_text(self, part, timeout=60):
        return wait_for(lambda: next((text for text in self.texts() if part in text), None), f"the text '{part}'", timeout, 0.1)

    def wait_until_closed(self):
        wait_for(lambda: not self.visible, "the window to close")

    @property
    def focus(self):
        """The control that has the keyboard focus in this window's thread, or None."""
        handle = self._ask("focus")
        return Window(self.desktop, handle) if handle else None

    def items(self):
        """The entries of a combo box or list box."""
        return self._ask("list_items" if self.kind.lower() == "listbox" else "combo_items")

    def send(self, message, wparam=0, lparam=0):
        return self._ask("send", message=message, wparam=wparam, lparam=lparam)

    def post(self, message, wparam=0, lparam=0):
        self._ask("post", message=message, wparam=wparam, lparam=lparam)

    def set_text(self, text):
        self._ask("set_text", text=text)

    def close(self):
        self.post(WM_CLOSE)
        self.wait_until_closed()

    def activate(self):
        def in_front():
            return self._ask("is_in_front") or (self._ask("raise") and self._ask("is_in_front"))

        wait_for(in_front, "the window to come to the front")

    def click(self, x=None, y=None, button=1):
        """Once the control is enabled: in its middle, or at pixels from its corner."""
        wait_for(lambda: self.enabled, f"'{self.text}' to be enabled")
        self.activate()
        left, top, right, bottom = self.box
        self.desktop.xdotool("mousemove", (left + right) // 2 if x is None else left + x,
                             (top + bottom) // 2 if y is None else top + y, "click", button)

    def type(self, text):
        self.click()
        # Keys that come before the program has taken in the click go to the control that had the focus.
        wait_for(lambda: getattr(self.focus, "handle", None) == self.handle, "the keyboard focus", interval=0.05)
        self.desktop.xdotool("type", "--", text)

    def screenshot(self, path):
        left, top, right, bottom = self.box
        self.desktop.wine.host.run("import", "-window", "root", "-crop", f"{right - left}x{bottom - top}+{left}+{top}",
                                   "+repage", path, env=self.desktop.wine.environment)

    def _ask(self, action, **arguments):
        return self.desktop.ask(action, handle=self.handle, **arguments)
