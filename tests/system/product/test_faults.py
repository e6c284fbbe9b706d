"""Faults at the worst moments: the product connects again, and the user's settings come back."""

import base64
import contextlib
import os
import re
import signal

import pytest

from rig import built, wait_for
from rig.desktop import MESSAGE_BOX
from rig.dns_settings import USERS_DNS, VPN_DNS, Adapter, old_dns_records, split_dns, vpn_dns_server
from rig.minidump import read_crash
from rig.product import PROGRAM
from rig.system_proxy import ProxySettings
from rig.world import CLIENT_IPV4, ROUTER_IPV4

HELPER, DROVEL = "lumrelhelper.exe", "com.zembric.drovel.exe"
USERS_PROXY = ProxySettings(bypass="intranet.example")


def kill(product, program):
    for pid in product.wine.process_ids(program):
        with contextlib.suppress(ProcessLookupError):
            os.kill(pid, signal.SIGKILL)


def lose_gui(product):
    product.kill().start()


def lose_helper(product):
    product.helper.kill()
    product.helper.start()  # Wine takes a killed service for a running one, so the GUI cannot start it


def lose_engine(product):
    kill(product, DROVEL)


def lose_server(product):
    peer = product.peers["amsterdam"]
    product.world.internet.ip(f"address delete {peer.address}/32 dev lo")
    product.world.client.run("curl", "-m", 2, "-x", "http://127.0.0.1:16005", product.web.url(), check=False)
    product.world.internet.add_address(peer.address)


def lose_uplink(product):
    product.world.client.ip("link set eth0 down")
    product.world.client.run("sleep", 2)
    product.world.client.ip("link set eth0 up", f"route add default via {ROUTER_IPV4}")


def while_connecting(product):
    product.window.child("Connect").click()
    wait_for(lambda: product.wine.process_ids(DROVEL), "the engine", interval=0.01)


def while_connected(product):
    product.connect()


def while_disconnecting(product):
    product.connect().window.child("Disconnect").click()


def settle(product, button, goal):
    """As a user would: dismisses whatever the product has to say and presses the button, until the goal is reached."""
    def step():
        for box in product.desktop.find_all(kind=MESSAGE_BOX):
            box.close()
        if product.connect_button.text == button and product.connect_button.enabled:
            product.connect_button.click()
        return goal()

    wait_for(step, f"the effect of {button}", timeout=150, interval=1)


def carries_traffic(product, adapter):
    asked = product.world.client.run("curl", "-sf", "-m", 5, "-x", "http://127.0.0.1:16005", product.web.url(), check=False)
    shown = any(text.startswith("Connected to ") for text in product.window.texts())
    return shown and asked.returncode == 0 and asked.stdout != CLIENT_IPV4 and adapter.servers() == VPN_DNS


@pytest.mark.parametrize("moment", [while_connecting, while_connected, while_disconnecting], ids=lambda f: f.__name__)
@pytest.mark.parametrize("fault", [lose_gui, lose_helper, lose_engine, lose_server, lose_uplink], ids=lambda f: f.__name__)
def test_it_recovers(product, fault, moment):
    adapter = Adapter(product.wine)
    adapter.set_servers(USERS_DNS)
    vpn_dns_server(product.world)
    product.system_proxy.write(USERS_PROXY)
    product.offer(product.shadowsocks_server("amsterdam", f";lumrel dns {VPN_DNS}")).start().sign_in()
    moment(product)
    fault(product)
    settle(product, "Connect", lambda: carries_traffic(product, adapter))

    product.quit()
    product.wine.wait_until_gone(DROVEL)
    assert product.system_proxy.read() == USERS_PROXY
    assert adapter.servers() == USERS_DNS and not split_dns(product.wine) and not old_dns_records(product.wine)
    assert isinstance(product.settings.values(), dict) and product.settings.configuration()["servers"]  # they parse
    assert not list(product.settings.folder.glob("*.unreadable"))


def test_crashes_leave_dumps_and_those_of_the_gui_and_the_helper_are_uploaded(product):
    wine = product.wine
    product.start().sign_in().connect()
    os.kill(wine.process_ids(PROGRAM)[0], signal.SIGSTOP)  # or it would clear the engine's folder for a restart
    dumps = {}
    for program, name in ((DROVEL, "drovel"), (HELPER, "lumrelhelper.crash"), (PROGRAM, "lumrel")):
        if program == PROGRAM:
            os.kill(wine.process_ids(PROGRAM)[0], signal.SIGCONT)
        wine.run(built("saboteur.exe"), program, check=True)
        wine.wait_until_gone(program, timeout=150)  # Wine is slow to write a dump
        (dump,) = (wine.drive_c / "users").rglob(f"com.zembric.{name}.dmp")
        assert read_crash(dump).code == 0xC0000005
        dumps[dump.name] = dump.read_bytes()

    product.helper.start()
    product.start().api.wait_for("crash", 2)
    uploaded = {}
    for request in product.api.received("crash"):
        name, content = re.search(rb'filename="([^"]+)"\r\n[^\r]*\r\n\r\n([^\r]*)\r\n', request.body).groups()
        uploaded[name.decode()] = base64.b64decode(content)
    assert uploaded == {name: content for name, content in dumps.items() if "drovel" not in name}
    wait_for(lambda: not any((wine.drive_c / "users").rglob("com.zembric.lumrel*.dmp")), "the uploaded dumps to go")
