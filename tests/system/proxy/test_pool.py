"""A tunnel to a server that answers is never held up by the connection pool's own bookkeeping."""

import itertools
import math
import socket

from rig import peers
from rig.drovel import block, connect, read_socks_address, service, socks5, socks_address
from rig.servers import TcpServer, echo_server, read_exactly, splice
from rig.waiting import wait_for

ECHO = "203.0.113.11"


def tunnel(host=ECHO):
    """A tunnel that has echoed."""
    connection = socks5(host, 7, b"ping")
    assert read_exactly(connection, 4) == b"ping"
    return connection


def test_a_refusal_beside_long_lived_tunnels_does_not_shut_later_requests_out(world, drovel, authority):
    echo_server(world, ECHO, 7)
    server = peers.sirrow_server(world, authority)
    front = "203.0.113.21"
    accepted = itertools.count(1)

    def refuse_only_the_third(client):
        if next(accepted) != 3:
            with socket.create_connection((server.address, server.port)) as upstream:
                splice(client, upstream)

    TcpServer(world, front, server.port, refuse_only_the_third)
    drovel.start(service(server.uri.replace(f"@{server.address}:", f"@{front}:")))
    # The first two stay open; a request that the cap shut out would fail after 20 s.
    tunnels = [tunnel() for _ in range(4)]
    assert "Connection cap learned: the remotes refuse more than 2 open" in drovel.log()


def behind_a_front(world, drovel, authority, refuses):
    """Starts drovel for a Sirrow server behind a front that drops each connection, counted from 1, whose number
    `refuses` names, and splices the others through. Gives the list of those it dropped, as they come."""
    echo_server(world, ECHO, 7)
    server = peers.sirrow_server(world, authority)
    front = "203.0.113.21"
    accepted = itertools.count(1)
    refused = []

    def answer(client):
        number = next(accepted)
        if refuses(number):
            refused.append(number)
            return
        with socket.create_connection((server.address, server.port)) as upstream:
            splice(client, upstream)

    TcpServer(world, front, server.port, answer)
    drovel.start(service(server.uri.replace(f"@{server.address}:", f"@{front}:")))
    return refused


def waiting_request():
    """A tunnel asked for, with its first bytes, and not yet answered."""
    connection = connect()
    connection.sendall(b"\5\1\0\5\1\0" + socks_address(ECHO, 7) + b"ping")
    return connection


def test_a_new_wait_at_a_learned_cap_is_not_spaced_out_by_the_refusals_of_an_earlier_one(world, drovel, authority):
    first_let_through = [math.inf]  # of the connections after the first two
    refused = behind_a_front(world, drovel, authority, lambda number: 2 < number < first_let_through[0])
    tunnels = [tunnel() for _ in range(2)]
    with waiting_request():
        # The refusal that teaches the cap, then five probes 0.5, 1, 2, 4 and 8 s apart: the next would wait 16 s.
        wait_for(lambda: len(refused) == 6, "five refused probes")
    drovel.wait_for_log("Session deleted")

    # The new wait's first probe is refused as well; only a second one within its 20 s serves it.
    first_let_through[0] = 3 + len(refused) + 1
    tunnels.append(tunnel())
    assert "Connection cap learned: the remotes refuse more than 2 open" in drovel.log()


def test_a_wait_at_the_cap_ends_when_its_last_request_is_served_within_the_cap(world, drovel, authority):
    refusing = [True]

    def refuses(number):
        if number <= 2 or not refusing[0]:
            return False
        refusing[0] = len(refused) + 1 not in (5, 7)  # the earlier wait's last refusal, then the new one's
        return True

    refused = behind_a_front(world, drovel, authority, refuses)
    tunnels = [tunnel() for _ in range(2)]
    with waiting_request() as waiting:
        # The refusal that teaches the cap, then four probes 0.5, 1, 2 and 4 s apart: the next would wait 8 s.
        wait_for(lambda: len(refused) == 5, "four refused probes")
        tunnels.pop(0).close()  # now the waiting request is served within the cap, and nobody waits there
        assert read_exactly(waiting, 5) == b"\5\0\5\0\0"
        read_socks_address(waiting)
        assert read_exactly(waiting, 4) == b"ping"

        # The next request's first two attempts, a raise of the cap after that success or a probe, are refused. A new
        # wait's probes come 0.5 and 1 s apart; the old one's would come 8 and 16 s apart, past the request's 20 s.
        refusing[0] = True
        tunnels.append(tunnel())
        assert len(refused) == 7


def test_attempts_that_lost_their_race_do_not_hold_the_next_request_back(world, drovel):
    echo_server(world, ECHO, 7)
    world.add_name("dual.example", "203.0.113.30", "2001:db8::30")
    echo_server(world, "203.0.113.30", 7)
    world.internet.run("nft", "-f", "-", input="table ip6 t { chain c { type filter hook input priority 0; "
                                               "ip6 daddr 2001:db8::30 drop; }; }")
    drovel.start(block("acl_table", "acl", "b:dual.example"),
                 service(peers.http_proxy(world, credentials=None), lines=["acl = acl"]))

    bypassed = [connect() for _ in range(8)]
    for connection in bypassed:
        connection.sendall(b"\5\1\0\5\1\0" + socks_address("dual.example", 7) + b"ping")
    for connection in bypassed:
        assert read_exactly(connection, 5) == b"\5\0\5\0\0"
        read_socks_address(connection)
        # The reply comes before the connection is made; the echo shows it was, over IPv4.
        assert read_exactly(connection, 4) == b"ping"

    tunnel()
    # The abandoned IPv6 attempts end only when they time out, and until then they are under way.
    assert "Failed to connect to [2001:db8::30]:7" not in drovel.log()
