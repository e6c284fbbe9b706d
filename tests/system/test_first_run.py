"""What ./dev run shows a newcomer, by itself: the line that tells through which server the page was reached."""

import re

from rig import demo
from rig.world import CLIENT_IPV4


def test_the_first_run_names_the_server_in_use_as_the_address_that_the_page_saw(world, capsys):
    product = demo.show_by_itself(world)
    shown = capsys.readouterr().out
    selected = re.search(r"==> Connecting to (.+), one of ", shown)[1]
    seen_as, server = re.search(r"The page was reached from (\S+), the address of (.+)'s VPN server;", shown).groups()
    assert seen_as not in (product.web.address, CLIENT_IPV4)
    assert server == selected
    assert seen_as == next(product.peers[id].address for id in product.peers if demo.title(product, id) == selected)
