"""Debian's headless Chromium, driven over its DevTools protocol on a pair of pipes."""

import contextlib
import json
import os
import select
import time

from .servers import PATIENCE


class Chromium:
    """A browser of its own, driven over one tab at a time, with its cache off. `proxy` is as Chromium's
    --proxy-server takes it; `fresh_tab` gives a tab of a new, empty context with a proxy of its own."""

    def __init__(self, host, folder, proxy=None):
        commands, self._commands = os.pipe()
        self._replies, replies = os.pipe()

        def hand_over_the_pipes():
            os.dup2(commands, 3)
            os.dup2(replies, 4)

        arguments = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--remote-debugging-pipe",
                     f"--user-data-dir={folder}", "--no-first-run", "--no-default-browser-check",
                     "--disable-background-networking", "--disable-component-update", "--disable-extensions"]
        arguments += [f"--proxy-server={proxy}"] if proxy else ["--no-proxy-server"]
        self.process = host.spawn(*arguments, close_fds=False, preexec_fn=hand_over_the_pipes)
        os.close(commands)
        os.close(replies)
        self._received = b""
        self._events = []
        self._last_id = 0
        self._attach(self.call("Target.createTarget", url="about:blank")["targetId"])

    @contextlib.contextmanager
    def fresh_tab(self, proxy=None):
        """While it lasts, the browser's tab is one of a context of its own, with nothing kept from another: its
        connections are new. `proxy` as in the constructor; none goes directly."""
        context = self.call("Target.createBrowserContext", proxyServer=proxy or "direct://")["browserContextId"]
        kept = self._session
        self._attach(self.call("Target.createTarget", url="about:blank", browserContextId=context)["targetId"])
        try:
            yield self
        finally:
            self._session = kept
            self.call("Target.disposeBrowserContext", browserContextId=context)

    def _attach(self, target):
        self._session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        for method in ("Page.enable", "Network.enable"):
            self.call(method, in_tab=True)
        self.call("Network.setCacheDisabled", in_tab=True, cacheDisabled=True)

    def call(self, method, in_tab=False, **parameters):
        self._last_id += 1
        message = {"id": self._last_id, "method": method, "params": parameters}
        if in_tab:
            message["sessionId"] = self._session
        os.write(self._commands, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._receive()
            if reply.get("id") != self._last_id:
                self._events.append(reply)
            elif "error" in reply:
                raise RuntimeError(f"{method}: {reply['error']}")
            else:
                return reply.get("result", {})

    def load(self, url):
        """Seconds from the navigation to the page's load event."""
        self._events.clear()
        start = time.monotonic()
        self.call("Page.navigate", in_tab=True, url=url)
        while not any(event.get("method") == "Page.loadEventFired" for event in self._events):
            self._events.append(self._receive())
        return time.monotonic() - start

    def evaluate(self, expression):
        return self.call("Runtime.evaluate", in_tab=True, expression=expression, returnByValue=True)["result"]["value"]

    def close(self):
        with contextlib.suppress(OSError, ConnectionError):
            self.call("Browser.close")
        self.process.wait(PATIENCE)
        os.close(self._commands)
        os.close(self._replies)

    def _receive(self):
        while b"\0" not in self._received:
            if not select.select([self._replies], [], [], PATIENCE)[0]:
                raise TimeoutError("Chromium said nothing")
            if not (piece := os.read(self._replies, 1 << 20)):
                raise ConnectionError("Chromium has ended")
            self._received += piece
        message, _, self._received = self._received.partition(b"\0")
        return json.loads(message)
