"""What ./dev run does inside the sandbox. Given a display's socket file, it leaves the product to the user."""

import os
import socket
import sys
import time
from pathlib import Path

from .api_server import PASSWORD, USERNAME
from .desktop import Desktop
from .paths import BUILD
from .product import PROGRAM, Product
from .servers import in_background, splice
from .waiting import wait_for
from .world import CLIENT_IPV4, World

SCREENSHOT = BUILD / "velquin.png"


def step(text):
    print(f"==> {text}", flush=True)


def install(world, desktop):
    step("Installing Velquin and its helper service, and starting the provider's servers")
    product = Product(world, desktop, own_exits=True)
    return product.offer(product.shadowsocks_server(), product.sirrow_server(), product.openvpn_server())


def tell_who_the_page_saw(product):
    """Prints the line of the first run, and returns the address that the page saw and the server that has it."""
    step(f"Fetching {product.web.url()} through the tunnel")
    seen_as = product.fetch()
    server = next((title(product, id) for id, peer in product.peers.items() if peer.address == seen_as), None)
    reached_from = f"{server}'s VPN server" if server else "no server of the provider's"
    print(f"    The page was reached from {seen_as}, the address of {reached_from}; the page itself is at "
          f"{product.web.address} and this computer is {CLIENT_IPV4}", flush=True)
    return seen_as, server


def title(product, id):
    return next(server["name"] for server in product.api.servers if server["id"] == id)


def show_by_itself(world, screenshot=SCREENSHOT):
    """Returns the product, which has quit."""
    product = install(world, Desktop(world.wine))
    step(f"Starting Velquin on a virtual display and signing in as {USERNAME}")
    product.start().sign_in()
    step(f"Connecting to {product.selected_server()}, one of {', '.join(product.servers())}")
    product.connect()

    seen_as, server = tell_who_the_page_saw(product)
    assert seen_as != CLIENT_IPV4, "the page was fetched past the tunnel"
    assert server == product.selected_server(), f"the page was reached through {server}, not the server in use"
    product.fetch("/bytes/5000000")
    wait_for(lambda: product.figure("Bytes received:").endswith("MB") and product.figure("IP Address:"), "the figures")

    step(f"Saving a screenshot as {screenshot}")
    product.window.screenshot(screenshot)
    step("Disconnecting and quitting")
    product.disconnect().quit()
    return product


def leave_to_the_user(world, display_socket):
    world.display = offer_display(display_socket)
    product = install(world, desktop=None)
    step(f"Opening Velquin. Sign in as {USERNAME} with the password {PASSWORD}; quit it or press Ctrl+C to end")
    code = world.wine.spawn(product.program).wait()
    while world.wine.process_ids(PROGRAM):  # a reset starts it anew
        time.sleep(1)
    assert code == 0, f"Velquin ended with {code}\n{product.log()}"


def offer_display(path):
    """Opens the display's abstract socket in this network. Returns the environment that leads there."""
    listener = socket.socket(socket.AF_UNIX)
    listener.bind(f"\0/tmp/.X11-unix/{path.name}")
    listener.listen()

    def relay(client):
        with client, socket.socket(socket.AF_UNIX) as display:
            display.connect(str(path))
            splice(client, display)

    def accept():
        while True:
            in_background(relay, listener.accept()[0])

    in_background(accept)
    return {"DISPLAY": ":" + path.name.removeprefix("X"),
            "XAUTHORITY": os.environ.get("XAUTHORITY", str(Path.home() / ".Xauthority"))}


def main():
    step("Making a private network and a Windows for it")
    try:
        with World() as world:
            leave_to_the_user(world, Path(sys.argv[1])) if sys.argv[1:] else show_by_itself(world)
    except KeyboardInterrupt:
        return 130
    return 0


if __name__ == "__main__":
    sys.exit(main())
