"""What ./dev run shows a newcomer, by itself: the line that tells through which server the page was reached."""

import re

from rig import demo
from rig.desktop import Desktop
from rig.product import PROXY_URL
from rig.vpn_servers import OpenVpnServer
from rig.world import CLIENT_IPV4


def test_the_first_run_names_the_server_in_use_as_the_address_that_the_page_saw(world, capsys, tmp_path):
    product = demo.show_by_itself(world, tmp_path / "velquin.png")  # leaves the screenshot of ./dev run alone
    shown = capsys.readouterr().out
    selected = re.search(r"==> Connecting to (.+), one of ", shown)[1]
    seen_as, server = re.search(r"The page was reached from (\S+), the address of (.+)'s VPN server;", shown).groups()
    assert seen_as not in (product.web.address, CLIENT_IPV4)
    assert server == selected
    assert seen_as == next(product.peers[id].address for id in product.peers if demo.title(product, id) == selected)
    assert (tmp_path / "velquin.png").stat().st_size > 0


def test_each_server_of_the_first_run_reaches_the_page_from_its_own_address(world):
    product = demo.install(world, Desktop(world.wine))
    product.start().sign_in()
    for id, peer in product.peers.items():
        product.choose_server(demo.title(product, id)).connect()
        tunnelled = isinstance(peer, OpenVpnServer)  # a whole tunnel, where the others are a proxy
        assert product.fetch(proxy=None if tunnelled else PROXY_URL) == peer.address, id
        product.disconnect()
