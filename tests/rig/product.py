"""The whole product on a world's Windows, with its provider on the world's internet, worked through its windows.

    product.settings.set_values(EnableHotKeys=True)    # whatever is to hold at the start
    product.offer(product.shadowsocks_server())        # real peers; by default this one
    product.start().sign_in().connect()
    assert product.fetch() != CLIENT_IPV4              # the page tells who asked
    product.disconnect().quit()
"""

import enum
import functools

from . import api_catalog, peers
from .api_server import PASSWORD, USERNAME, ApiServer
from .desktop import MESSAGE_BOX, WM_COMMAND, Window
from .engines import Engines
from .helper_service import HelperService
from .servers import WebServer
from .settings_files import SettingsFiles
from .system_proxy import SystemProxy
from .vpn_servers import TUNNEL_TEST_ADDRESS, OpenVpnServer, XrayServer
from .waiting import wait_for

PROGRAM = "Velquin.exe"
MAIN_WINDOW_CLASS = "LumrelWindowClass"
PROXY_URL = "http://127.0.0.1:16005"
CB_GETCURSEL, CB_GETDROPPEDSTATE = 0x147, 0x157
TCM_SETCURFOCUS = 0x1330
GENERAL, ACCOUNTS, ADVANCED, SHARING, BYPASS = range(5)


class Command(enum.IntEnum):
    PREFERENCES = 201
    VIEW_LOG = 202
    UPDATE_CONFIGURATION = 204
    CHECK_UPDATE = 205
    QUIT = 206
    LOG_OUT = 207
    TOGGLE_CONNECTION = 208
    HELP = 209


class Product:
    """`install=False` is for a test that puts the programs and the service in place itself. With `own_exits` the
    servers reach the internet from their own addresses, as real ones do; they then carry IPv4 alone."""

    def __init__(self, world, desktop, install=True, own_exits=False):
        self.world, self.wine, self.desktop = world, world.wine, desktop
        self.own_exits = own_exits
        self.program = self.wine.program_folder / PROGRAM
        self.settings = SettingsFiles(self.wine)
        self.api = ApiServer.for_product(world)
        self.tunnel_test = WebServer(world, "tunnel.example", TUNNEL_TEST_ADDRESS, 88)
        self.peers = {}
        self.process = self.window = None
        if install:
            self._install()

    def _install(self):
        self.wine.install(PROGRAM, "com.zembric.faultsnap.exe", "mailbag.exe", "mapi32.dll", "WinSparkle.dll")
        (self.wine.program_folder / "WinDivert130_64.sys").touch()
        self.engines = Engines(self.world)
        self.system_proxy = SystemProxy(self.wine)
        self.helper = HelperService(self.wine).start()

    # The provider. Each of these starts a real server, keeps it in `peers` and returns its entry for `offer`.

    def offer(self, *servers):
        self.api.servers = list(servers)
        return self

    def shadowsocks_server(self, id="amsterdam", *lines, **members):
        peer = self.peers[id] = peers.shadowsocks_server(self.world, f"203.0.113.{100 + len(self.peers)}",
                                                         8388 + len(self.peers), own_exit=self.own_exits)
        connection = api_catalog.shadowsocks(peer.address, peer.port, peers.CIPHERS[0], peers.PASSWORD, *lines)
        return api_catalog.server(id, connection, **members)

    def sirrow_server(self, id="berlin", *lines, **members):
        peer = self.peers[id] = peers.sirrow_server(self.world, self.api.authority, own_exit=self.own_exits)
        connection = api_catalog.sirrow("sirrow.example", peer.port, peers.USERNAME, peers.PASSWORD, *lines,
                                        ca_file=self.api.authority.certificate)
        return api_catalog.server(id, connection, **members)

    def openvpn_server(self, id="copenhagen", *lines, **members):
        peer = self.peers[id] = OpenVpnServer(self.world, self.api.authority, own_exit=self.own_exits)
        connection = api_catalog.connection("openvpn", "openvpn", [*peer.properties, *lines], "OpenVPN", peers.USERNAME,
                                            peers.PASSWORD, peer.secrets)
        return api_catalog.server(id, connection, **members)

    def xray_server(self, id="dublin", *lines, **members):
        peer = self.peers[id] = XrayServer(self.world)
        return api_catalog.server(id, api_catalog.xray(peer.configuration, *lines), **members)

    @functools.cached_property
    def web(self):
        return WebServer(self.world, "www.example", "203.0.113.50")

    def fetch(self, path="/", proxy=PROXY_URL):
        """A page, by way of the connection's proxy unless that is None. "/" tells the address that asked."""
        return self.world.client.run("curl", "-sSf", "-m", 60, "-x", proxy or "", self.web.url(path),
                                     errors="replace").stdout

    # The program's life.

    def start(self, *arguments):
        """Returns when the main window exists, shown or not."""
        if not self.api.servers:
            self.offer(self.shadowsocks_server())
        self.process = self.wine.spawn(self.program, *arguments)
        return self.attach()

    def attach(self):
        """Takes up a running program, also one that something else has started."""
        self.window = self.desktop.hidden_window(MAIN_WINDOW_CLASS)
        return self

    def quit(self):
        self.command(Command.QUIT)
        self.wait_for_exit()
        return self

    def wait_for_exit(self):
        wait_for(lambda: not self.desktop.ask("describe", handle=self.window.handle)["kind"], "the main window to go")
        if self.process:
            assert self.process.wait(60) == 0, self.log()
        self.process = None

    def kill(self):
        self.wine.kill(PROGRAM)
        return self._wait_for_window_to_go()

    def cut_power(self):
        """Ends the program and the service at one instant, so that neither tidies up after the other."""
        self.wine.kill(PROGRAM, self.helper.program.name)
        return self._wait_for_window_to_go()

    def _wait_for_window_to_go(self):
        wait_for(lambda: not self.desktop.ask("find", text=MAIN_WINDOW_CLASS), "the main window to go")
        return self

    def age_configuration(self, seconds):
        """Moves the stored time of the last update back, while the program is not running."""
        configuration = self.settings.configuration()
        configuration["lastSuccessfulUpdate"] -= seconds
        self.settings.write_encrypted(self.settings.providers()[0]["filename"], configuration)

    def log(self):
        path = self.settings.folder / "logs/lumrel.log"
        return path.read_text(errors="replace") if path.exists() else ""

    def wait_for_log(self, text, count=1):
        wait_for(lambda: self.log().count(text) >= count, f"'{text}' in the log")

    # The main window.

    def command(self, command):
        """As the menus and the jump list send it."""
        self.window.post(WM_COMMAND, command)

    def submit_credentials(self, username=USERNAME, password=PASSWORD):
        login = self.window.child("Login")
        for field, text in zip(self.window.children(kind="Edit"), (username, password)):
            field.set_text("")
            field.type(text)
            wait_for(lambda: field.text_length == len(text), "the typing to arrive")
        login.click()
        login.wait_until_closed()

    def sign_in(self):
        self.submit_credentials()
        return self.wait_until_ready()

    def wait_until_ready(self):
        """Until the account is online and Connect can be pressed."""
        wait_for(lambda: "Not connected" in self.window.texts() and self.connect_button.enabled, "the server list",
                 interval=0.1)
        return self

    def connect(self):
        self.window.child("Connect").click()
        self.window.wait_for_text("Connected to ")
        return self

    def disconnect(self):
        self.window.child("Disconnect").click()
        self.window.child("Connect")
        return self

    def servers(self):
        return self.server_list.items()

    def selected_server(self):
        servers, position = self.servers(), self.server_list.send(CB_GETCURSEL)
        return servers[position] if 0 <= position < len(servers) else None

    def choose_server(self, title):
        """Opens the list and takes the entry with the keyboard."""
        combo = self.server_list
        combo.click()
        wait_for(lambda: combo.send(CB_GETDROPPEDSTATE), "the server list to open")
        self.desktop.press("Home", *["Down"] * combo.items().index(title), "Return")
        wait_for(lambda: not combo.send(CB_GETDROPPEDSTATE), "the server list to close")
        return self

    def figure(self, caption):
        """The text beside a caption, such as "Duration:"."""
        texts = [found["text"] for found in self.desktop.ask("list", handle=self.window.handle)]
        return texts[texts.index(caption) + 1]

    def preferences(self, page):
        """Opens them at that page and returns their window."""
        self.command(Command.PREFERENCES)
        window = self.desktop.window("Options", "lumrel_preferences_window_class")
        window.child(kind="SysTabControl32").send(TCM_SETCURFOCUS, page)
        return window

    def dialog(self, title):
        """Waits for a message box or task dialog."""
        return self.desktop.window(title, MESSAGE_BOX)

    def answer(self, title, button):
        """Presses a button, named without its "&", of that dialog; returns all that the dialog said."""
        dialog = self.dialog(title)
        text = "\n".join(dialog.texts())
        next(found for found in dialog.children(kind="Button") if found.text.replace("&", "") == button).click()
        dialog.wait_until_closed()
        return text

    @property
    def server_list(self):
        return self._control(104)

    @property
    def connect_button(self):
        return self._control(105)

    @property
    def connection_button(self):
        return self._control(107)

    @property
    def options_button(self):
        return self._control(108)

    def _control(self, id):
        def find():
            return [found for found in self.desktop.ask("list", handle=self.window.handle) if found["id"] == id]

        return Window(self.desktop, wait_for(find, f"the control {id}", interval=0.1)[0]["handle"])
