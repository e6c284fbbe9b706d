"""How many DNS queries drovel relays at once: all that a user's own lookups need, and no more than a flood may take."""

import os
import socket
import threading
import time

import pytest

from rig import peers
from rig.dns import NameServer, framed, query, read_framed, response_code
from rig.drovel import connect, service

DNS_PORT = 16053
NAME_SERVER = "203.0.113.53"
ROADS = ["direct", "through the tunnel"]


def dns_service(world, road):
    """Through the tunnel a UDP query goes on as a TCP query to drovel itself, and on through Shadowsocks."""
    remote = "direct://" if road == "direct" else peers.shadowsocks_server(world, verbose=False).uri
    return service(remote, name="dns", kind="dns", port=DNS_PORT, lines=[f"dns_host = dns:yes:{NAME_SERVER}:53"])


def is_answer_to(reply, name, number):
    """The name server's own answer, not one of drovel's."""
    return (reply[:2] == number.to_bytes(2, "big") and response_code(reply) == 0
            and reply[-4:] == socket.inet_aton(NameServer.address_of(name)))


def ask_over_tcp(connection, name, number=0x1234):
    connection.sendall(framed(query(name, number)))
    return is_answer_to(read_framed(connection), name, number)


def ask_over_udp(name, number=0x1234):
    with socket.socket(type=socket.SOCK_DGRAM) as client:
        client.settimeout(60)
        client.sendto(query(name, number), ("127.0.0.1", DNS_PORT))
        return is_answer_to(client.recv(65536), name, number)


def test_kept_connections_take_nothing_from_other_queries(world, drovel):
    """A program that keeps its connections after their answers, more of them than drovel relays at once."""
    NameServer(world, NAME_SERVER)
    drovel.start(dns_service(world, "through the tunnel"), options=("-v",))
    kept = []
    for number in range(260):  # each asks at once: a connection that asks nothing for 10 s is closed
        kept.append(connect(DNS_PORT))
        assert ask_over_tcp(kept[-1], f"kept{number}.example")

    for number in range(20):
        with connect(DNS_PORT) as connection:
            assert ask_over_tcp(connection, f"other{number}.example")
        assert ask_over_udp(f"tunnelled{number}.example")
    assert all(ask_over_tcp(connection, f"again{number}.example") for number, connection in enumerate(kept[::25]))
    assert "Too many DNS queries under way" not in drovel.log()


def burst(names, batch=50, pause=0.003):
    """Sends the queries `batch` at a time, `pause` apart, as a browser restoring its session does; their replies by
    number, and how long after its query each came."""
    with socket.socket(type=socket.SOCK_DGRAM) as client:
        client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 2**21)
        sent, replies = {}, {}
        for start in range(0, len(names), batch):
            for number in range(start, min(start + batch, len(names))):
                sent[number] = time.monotonic()
                client.sendto(query(names[number], number), ("127.0.0.1", DNS_PORT))
            time.sleep(pause)
        client.settimeout(10)  # past the last reply drovel would send
        while len(replies) < len(names):
            try:
                reply = client.recv(65536)
            except TimeoutError:
                break
            number = int.from_bytes(reply[:2], "big")
            replies[number] = reply, time.monotonic() - sent[number]
    return replies


# drovel relays this many UDP queries at once; a burst's other queries wait in a line for a slot, none longer than 2 s.
RELAYS_AT_ONCE = 256


# On a busy machine a few may come to the end of their wait, one in twenty at most. A line that stops handing slots on
# answers only the queries that found one free, and refuses all the rest, however quiet the machine.
def late_ones(names):
    return len(names) // 20


def judge_burst(drovel, road, names, replies, other_sessions=0):
    """Prints and judges what a burst's queries got: each that drovel read, one reply; nearly all, the name server's
    own answer. Under Wine, datagrams that come faster than Wine passes them on are dropped before drovel reads them,
    and are counted apart."""
    answered = {number for number, (reply, _) in replies.items() if is_answer_to(reply, names[number], number)}
    refused = {number: reply for number, (reply, _) in replies.items() if number not in answered}
    # Each query that drovel reads is a session. Through the tunnel, one relayed to drovel's own TCP side is a second
    # there, whether that side answers it or refuses it; one refused on the UDP side is not.
    legs = drovel.sessions_handled() - other_sessions - len(replies)
    latest = max((seconds for _, seconds in replies.values()), default=0)
    first_refusal = min((replies[number][1] for number in refused), default=None)
    when = f" (the first {first_refusal:.3f} s after its query)" if refused else ""
    print(f"{len(answered)} answered by the name server, {len(refused)} refused{when}, the last reply {latest:.2f} s "
          f"after its query; {len(names) - len(replies)} queries unanswered or never read; {legs} through drovel's "
          f"TCP side")
    if road == "direct":
        assert legs == 0, "each query that drovel read got one reply"
    else:
        assert len(answered) <= legs <= len(answered) + len(refused), "each query that drovel read got one reply"
    assert len(replies) == len(names) or drovel.is_windows
    assert all(response_code(reply) == 2 for reply in refused.values())
    assert len(replies) <= RELAYS_AT_ONCE or len(answered) > RELAYS_AT_ONCE, "the waiting line hands each slot on"
    assert len(refused) <= late_ones(names), "all but a few late ones are answered"


# Natively without the sanitizers, whose checks make each relay several times slower to start than the product's.
@pytest.mark.parametrize("drovel", ["native", "windows"], indirect=True)
@pytest.mark.parametrize("road", ROADS)
def test_a_burst_of_lookups_to_a_distant_name_server_is_answered_whole(world, drovel, road):
    """Four relays in turn for each slot, so the last queries wait about a second for theirs. How long the burst
    takes is the machine's, and is printed; what drovel decides is asserted: a query is relayed to the name server
    and its answer passed on, or, on a machine too busy to relay the burst in time, refused once its wait has run
    out, which only a few come to."""
    NameServer(world, NAME_SERVER, delay=0.3)
    drovel.start(dns_service(world, road), options=("-v",))
    names = [f"host{number}.burst.example" for number in range(1000)]
    replies = burst(names)
    drovel.wait_until_idle()
    judge_burst(drovel, road, names, replies)


@pytest.mark.parametrize("drovel", ["native", "windows"], indirect=True)
@pytest.mark.parametrize("delay, count", [(0.1, 300), (0.3, 1000)])
def test_a_burst_through_the_tunnel_beside_a_program_asking_over_tcp_is_answered_whole(world, drovel, delay, count):
    """A UDP query relayed through the tunnel goes on over drovel's own TCP side, beside the program's queries: the
    burst's relays take none of the program's places there, and the program's query takes none of theirs."""
    NameServer(world, NAME_SERVER, delay=delay)
    drovel.start(dns_service(world, "through the tunnel"), options=("-v",))
    names = [f"host{number}.burst.example" for number in range(count)]
    finished, asked = threading.Event(), []

    def ask_one_at_a_time():
        while not finished.is_set():
            with connect(DNS_PORT) as connection:
                asked.append(ask_over_tcp(connection, f"program{len(asked)}.example"))

    program = threading.Thread(target=ask_one_at_a_time)
    program.start()
    try:
        replies = burst(names)
    finally:
        finished.set()
        program.join()
    drovel.wait_until_idle()
    print(f"the program asked {len(asked)} queries over TCP, {asked.count(True)} answered by the name server")
    judge_burst(drovel, "through the tunnel", names, replies, other_sessions=len(asked))
    assert asked and all(asked)


@pytest.mark.parametrize("road", ROADS)
def test_ten_thousand_queries_at_once_to_a_silent_name_server_are_bounded(world, drovel, road):
    server = NameServer(world, NAME_SERVER)
    server.silent = True
    drovel.start(dns_service(world, road), options=("-v",))
    resident_before = drovel.resident_bytes()
    most_descriptors = most_resident = 0

    def measure():
        nonlocal most_descriptors, most_resident
        if not drovel.is_windows:
            most_descriptors = max(most_descriptors, len(os.listdir(f"/proc/{drovel.process_id()}/fd")))
        most_resident = max(most_resident, drovel.resident_bytes())

    with socket.socket(type=socket.SOCK_DGRAM) as client:
        client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 2**21)
        for number in range(10_000):
            client.sendto(query(f"flood{number}.example", number), ("127.0.0.1", DNS_PORT))
            if number % 100 == 0:
                measure()
        for _ in range(100):  # while the relays under way wait for the silent server
            measure()
            time.sleep(0.1)
    drovel.wait_until_idle()
    descriptors = "uncounted under Wine" if drovel.is_windows else f"at most {most_descriptors}"
    print(f"descriptors {descriptors}, at most {(most_resident - resident_before) >> 20} MB more")
    assert most_descriptors < 2000
    if drovel.is_windows:  # the sanitizers hold freed memory back on purpose
        assert most_resident < resident_before + 100 * 2**20

    server.silent = False
    assert ask_over_udp("good.example")


def crowded_query(name, number):
    """The largest datagram that is still a query: its name, then thousands of questions about the root."""
    message = query(name, number)
    others = (65_000 - len(message)) // 5
    return message[:4] + (1 + others).to_bytes(2, "big") + message[6:] + b"\0\0\1\0\1" * others


@pytest.mark.parametrize("drovel", ["native", "windows"], indirect=True)
def test_the_largest_queries_to_a_silent_name_server_are_bounded_in_memory(world, drovel):
    """As many as are relayed at once and as may wait: each takes its datagram and little more."""
    server = NameServer(world, NAME_SERVER)
    server.silent = True
    drovel.start(dns_service(world, "direct"), options=("-v",))
    resident_before = most_resident = drovel.resident_bytes()
    with socket.socket(type=socket.SOCK_DGRAM) as client:
        for number in range(3000):
            client.sendto(crowded_query(f"crowd{number}.example", number), ("127.0.0.1", DNS_PORT))
            time.sleep(0.001)  # what the system's queue holds of them is a few dozen
            if number % 50 == 0:
                most_resident = max(most_resident, drovel.resident_bytes())
    for _ in range(30):
        most_resident = max(most_resident, drovel.resident_bytes())
        time.sleep(0.1)
    print(f"at most {(most_resident - resident_before) >> 20} MB more")
    assert most_resident < resident_before + 100 * 2**20
    drovel.wait_until_idle()
