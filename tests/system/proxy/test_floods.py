"""What other programs throw at drovel: it neither spins nor fills its log, and it serves again the moment it can."""

import os
import random
import re
import resource
import socket
import string
import struct
import threading
import time
from pathlib import Path

import pytest

from rig.churner import Churner
from rig.dns import NameServer, answer, framed, query, read_framed
from rig.drovel import (CONTROL_PORT, PROXY_PORT, Association, Drovel, ask_control, connect, fetch, read_reply,
                        read_until_closed, service, socks_address)
from rig.servers import TcpServer, UdpServer, read_exactly
from rig.waiting import wait_for
from rig.world import CLIENT_IPV4

DNS_PORT = 16053
FLOOD_SECONDS = 20
PRODUCT_LEVEL = ("-v",)  # as the helper service starts it
SILENT_SERVER = "203.0.113.53"
NAME_SERVER = "203.0.113.54"
DESCRIPTORS = 100


def dns_service(host, listening_on="127.0.0.1"):
    return service(name="dns", kind="dns", host=listening_on, port=DNS_PORT, lines=[f"dns_host = dns:yes:{host}:53"])


def malformed_query():
    return struct.pack(">6H", 0x1234, 0x0100, 1, 0, 0, 0) + b"\5trunc"


def lines_of(drovel):
    return drovel.log().count("\n")


def flood(send, seconds=FLOOD_SECONDS):
    """Sends for `seconds`, as fast as drovel takes it; the number sent."""
    sent, end = 0, time.monotonic() + seconds
    while time.monotonic() < end:
        send()
        sent += 1
    return sent


def test_out_of_sockets_the_listener_rests_and_serves_again(world, web):
    # Natively, since Wine's descriptors are wineserver's; and without the sanitizers, whose checks of memory open a
    # pipe and so report a fault that is not there once no descriptor is left.
    drovel = Drovel(world, "native")
    limit = 100
    drovel.start(service(), options=PRODUCT_LEVEL,
                 preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit)))
    idle = [connect() for _ in range(limit)]  # more clients than fit: the last wait to be taken
    drovel.wait_for_log("Got an error 24")

    before = lines_of(drovel)
    time.sleep(3)
    assert lines_of(drovel) - before < 5
    assert drovel.log().count("Got an error 24 (Too many open files) on the listener for service 'proxy'") == 1

    for connection in idle:
        connection.close()
    closed = time.monotonic()
    assert fetch(web.address) == CLIENT_IPV4.encode()
    print(f"served {time.monotonic() - closed:.2f} s after the idle tunnels closed")
    ended = re.search(r"The listener for service 'proxy' accepts again, after (\d+) failed accept", drovel.log())
    assert ended and 1 <= int(ended[1]) < 1000  # a few a second while resting; a busy loop fails millions of times
    drovel.wait_until_idle()
    drovel.stop()


def out_of_descriptors():
    """The native drovel, since Wine's descriptors are wineserver's; and without the sanitizers, whose checks of
    memory open a pipe and so report a fault that is not there once no descriptor is left."""
    return {"preexec_fn": lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (DESCRIPTORS, DESCRIPTORS))}


def wait_for_all_descriptors(drovel):
    wait_for(lambda: len(os.listdir(f"/proc/{drovel.process_id()}/fd")) >= DESCRIPTORS, "drovel out of descriptors")


def processor_seconds(process_id):
    """What the process has spent on the processor, by its own count."""
    fields = Path(f"/proc/{process_id}/stat").read_text().rpartition(")")[2].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def test_out_of_sockets_the_control_port_rests_and_answers_again(world):
    drovel = Drovel(world, "native")
    drovel.start(service(), options=PRODUCT_LEVEL, **out_of_descriptors())
    idle = [connect(CONTROL_PORT) for _ in range(DESCRIPTORS)]  # the last wait to be taken
    wait_for_all_descriptors(drovel)

    window = 10
    before = lines_of(drovel), processor_seconds(drovel.process_id())
    asking = []
    for _ in range(window):  # the helper service asks for the counters once a second
        asking.append(ask_control("/io"))
        time.sleep(1)
    spent = processor_seconds(drovel.process_id()) - before[1]
    print(f"{spent:.2f} s on the processor in {window} s, {lines_of(drovel) - before[0]} lines")
    assert spent < window / 10
    assert lines_of(drovel) - before[0] < 5
    assert drovel.log().count("Got an error 24 (Too many open files) on the listener of the control port") == 1

    for connection in idle:
        connection.close()
    closed = time.monotonic()
    for connection in asking:
        with connection:
            assert b"<li>up: " in read_reply(connection)[1]
    print(f"answered {time.monotonic() - closed:.2f} s after the idle connections closed")
    assert "The listener of the control port accepts again, after " in drovel.log()
    assert "accept" not in drovel.process.output()
    drovel.stop()


def test_an_episode_out_of_sockets_is_told_whatever_peers_send_meanwhile(world, web):
    drovel = Drovel(world, "native")
    drovel.start(service(), dns_service(web.address), options=PRODUCT_LEVEL, **out_of_descriptors())
    flooding = threading.Event()

    def flood_malformed():  # a datagram costs drovel no descriptor
        with socket.socket(type=socket.SOCK_DGRAM) as datagrams:
            while not flooding.is_set():
                datagrams.sendto(malformed_query(), ("127.0.0.1", DNS_PORT))
                time.sleep(0.001)

    flooder = threading.Thread(target=flood_malformed)
    flooder.start()
    try:
        drovel.wait_for_log("left out before this one")  # the peers' budget is spent
        idle = [connect() for _ in range(DESCRIPTORS)]
        wait_for_all_descriptors(drovel)
        time.sleep(1)
        for connection in idle:
            connection.close()
        assert fetch(web.address) == CLIENT_IPV4.encode()
    finally:
        flooding.set()
        flooder.join()
    assert "Got an error 24 (Too many open files) on the listener for service 'proxy'; it rests" in drovel.log()
    assert "The listener for service 'proxy' accepts again, after " in drovel.log()
    drovel.wait_until_idle()
    drovel.stop()


def send_malformed_over_tcp():
    with connect(DNS_PORT) as client:
        client.sendall(framed(malformed_query()))


def ask_control_as_a_web_page():
    with ask_control("/term", "host: drovel", "Origin: http://page.example") as client:
        assert read_reply(client)[0][0].startswith("HTTP/1.1 403")


@pytest.mark.parametrize("kind", ["udp associate", "dns over udp", "dns over tcp", "control port"])
def test_a_flood_of_malformed_traffic_writes_a_few_lines_a_second(world, drovel, web, kind):
    drovel.start(service(), dns_service(web.address), options=PRODUCT_LEVEL)
    if kind == "udp associate":
        association = Association()
        send = lambda: association.socket.sendto(b"\0\0\0\7garbage", association.relay)  # noqa: E731
    elif kind == "dns over udp":
        datagrams = socket.socket(type=socket.SOCK_DGRAM)
        send = lambda: datagrams.sendto(malformed_query(), ("127.0.0.1", DNS_PORT))  # noqa: E731
    elif kind == "dns over tcp":
        send = send_malformed_over_tcp
    else:
        send = ask_control_as_a_web_page
    before = lines_of(drovel)
    sent = flood(send)

    with connect() as refused:  # a well-behaved client whose server refuses it
        refused.sendall(b"\5\1\0\5\1\0" + socks_address(web.address, 81))
        read_until_closed(refused)
    drovel.wait_for_log(f"Failed to connect to server {web.address}")
    lines = lines_of(drovel) - before
    print(f"{kind}: {sent} sent, {lines} lines")
    assert lines < 100
    assert "left out before this one" in drovel.log()


def test_an_association_that_a_stranger_ends_logs_why_while_peers_lines_are_thinned(world, drovel):
    drovel.start(service(), options=PRODUCT_LEVEL)
    association = Association()
    for _ in range(40):  # its own garbage, few enough for the socket's buffer: the budget of peers' lines is spent
        association.socket.sendto(b"\0\0\0\7garbage", association.relay)

    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as stranger:
        stranger.sendto(b"\0\0\0", association.relay)
    assert association.control.recv(1) == b""
    assert drovel.log().count("udp packet parse error: unknown atyp value '7'") < 40
    assert "ERROR: Unexpected client source address for subsequent UDP packets" in drovel.log()


def not_found(message):
    """`message` answered with: no such name."""
    return message[:2] + struct.pack(">5H", 0x8183, 1, 0, 0, 0) + message[12:]


def unresolvable_name():
    """255 characters, as long as SOCKS5 lets a client ask for."""
    return ".".join("".join(random.choices(string.ascii_lowercase, k=63)) for _ in range(4))


def test_a_flood_of_names_that_do_not_resolve_writes_a_bounded_log(world, drovel):
    UdpServer(world, SILENT_SERVER, 53, answer=lambda message: None if b"\6silent" in message else not_found(message))
    drovel.start(service(lines=[f"dns_host = dns:yes:{SILENT_SERVER}:53"]), options=PRODUCT_LEVEL)

    def ask_for_unresolvable_name():
        with connect() as client:
            client.sendall(b"\5\1\0\5\1\0" + socks_address(unresolvable_name(), 80))
            read_until_closed(client)

    ask_for_unresolvable_name()
    drovel.wait_for_log("The requested hostname could not be found")
    before = lines_of(drovel), len(drovel.log().encode())
    with connect() as timing_out:  # its name server does not answer
        timing_out.sendall(b"\5\1\0\5\1\0" + socks_address("silent.example", 80))
        sent = flood(ask_for_unresolvable_name)
        lines, size = lines_of(drovel) - before[0], len(drovel.log().encode()) - before[1]
        timed_out = "Lookup of host 'silent.example' failed: Timeout while contacting DNS servers"
        while timed_out not in drovel.log():  # however slow the machine, it times out during the flood
            ask_for_unresolvable_name()
    print(f"{sent} names asked for, {lines} lines, {size} bytes")
    assert lines < 1000 and size < 2**20
    assert "left out before this one" in drovel.log()


class UdpQueries:
    most_descriptors = 400

    def __init__(self, world, web):
        self._answering = []
        UdpServer(world, SILENT_SERVER, 53,
                  answer=lambda message: answer(message, web.address) if self._answering else None)
        self._datagrams = socket.socket(type=socket.SOCK_DGRAM)
        self._datagrams.setblocking(False)

    def send(self, question):
        self._datagrams.sendto(question, ("127.0.0.1", DNS_PORT))
        while True:
            try:
                self._datagrams.recv(65536)
            except BlockingIOError:
                break

    def answer_from_now_on(self):
        self._answering.append(True)

    @staticmethod
    def ask(question):
        with socket.socket(type=socket.SOCK_DGRAM) as client:
            client.settimeout(60)
            client.sendto(question, ("127.0.0.1", DNS_PORT))
            return client.recv(65536)


class TcpQueries:
    """Nobody holds the server's address at first, so drovel's connections to it go unanswered."""

    most_descriptors = 2 * 256 + 100  # a relay holds its client's connection and its own to the name server

    def __init__(self, world, web):
        self._world, self._web = world, web

    @staticmethod
    def send(question):
        with connect(DNS_PORT) as client:  # gone at once: drovel learns of that only once it reaches the server
            client.sendall(framed(question))

    def answer_from_now_on(self):
        def serve(connection):
            (length,) = struct.unpack(">H", read_exactly(connection, 2))
            connection.sendall(framed(answer(read_exactly(connection, length), self._web.address)))

        TcpServer(self._world, SILENT_SERVER, 53, serve)

    @staticmethod
    def ask(question):
        with connect(DNS_PORT) as client:
            client.sendall(framed(question))
            (length,) = struct.unpack(">H", read_exactly(client, 2))
            return read_exactly(client, length)


@pytest.mark.parametrize("transport", [UdpQueries, TcpQueries], ids=["udp", "tcp"])
def test_relays_to_a_silent_name_server_are_bounded(world, drovel, web, transport):
    queries = transport(world, web)
    drovel.start(dns_service(SILENT_SERVER), options=PRODUCT_LEVEL)
    resident_before = drovel.resident_bytes()
    question = query(web.name)
    sockets = []

    def send():
        queries.send(question)
        if not drovel.is_windows and len(sockets) < 1000:
            sockets.append(len(os.listdir(f"/proc/{drovel.process_id()}/fd")))

    sent = flood(send, seconds=10)
    print(f"{sent} queries, at most {max(sockets, default=0)} descriptors, {drovel.resident_bytes() >> 20} MB")
    assert max(sockets, default=0) < queries.most_descriptors
    drovel.wait_until_idle()
    if drovel.is_windows:  # the sanitizers hold freed memory back on purpose
        assert drovel.resident_bytes() < resident_before + 64 * 2**20
    assert "Too many DNS queries under way" in drovel.log()

    queries.answer_from_now_on()
    assert queries.ask(question)[-4:] == socket.inet_aton(web.address)


def within(seconds, ask):
    """Whether `ask` got its answer within `seconds`, each of its calls on the socket that it is given; and how long it
    took, for the figures."""
    started = time.monotonic()
    try:
        answered = ask(seconds)
    except OSError:  # timed out, refused or reset
        answered = False
    return answered, round(time.monotonic() - started, 3)


def answered_over_udp(name, seconds):
    with socket.socket(type=socket.SOCK_DGRAM) as client:
        client.settimeout(seconds)
        client.sendto(query(name), ("127.0.0.1", DNS_PORT))
        return client.recv(65536)[-4:] == socket.inet_aton(NameServer.address_of(name))


def answered_over_tcp(name, seconds):
    with socket.create_connection(("127.0.0.1", DNS_PORT), timeout=seconds) as client:
        client.sendall(framed(query(name)))
        return read_framed(client)[-4:] == socket.inet_aton(NameServer.address_of(name))


def answered_on_the_control_port(seconds):
    with socket.create_connection(("127.0.0.1", CONTROL_PORT), timeout=seconds) as client:
        client.sendall(b"GET /io HTTP/1.1\r\nhost: drovel\r\nConnection: close\r\n\r\n")
        return b"<li>up: " in read_until_closed(client)


# Over the goals of 2 s for a query over UDP, 3 s over TCP and 5 s for the control port, for a loaded machine: a query
# on the churned port waits in the system's queue behind the churner's connections. A stalled drovel answers only once
# the churn has ended, which is long after.
MARGIN = 2


@pytest.mark.parametrize("port", [DNS_PORT, PROXY_PORT, CONTROL_PORT], ids=["dns port", "socks port", "control"])
def test_a_program_that_connects_and_closes_in_a_loop_stalls_no_service(world, drovel, port):
    NameServer(world, NAME_SERVER)
    drovel.start(service(), dns_service(NAME_SERVER), options=PRODUCT_LEVEL)
    churner = Churner(world.client, port)
    churner.wait_until_churning()
    made_before = churner.made()
    asked = {f"udp {number}": within(2 * MARGIN, lambda seconds: answered_over_udp(f"udp{number}.example", seconds))
             for number in range(3)}
    asked["tcp"] = within(3 * MARGIN, lambda seconds: answered_over_tcp("tcp.example", seconds))
    asked["control port"] = within(5 * MARGIN, answered_on_the_control_port)
    churned, ended = churner.made() - made_before, churner.has_ended()
    churner.stop()
    print(f"about {churned} connections churned while asking; answered, and seconds: {asked}")
    assert all(answered for answered, _ in asked.values()), asked
    assert not ended  # each was answered beside the churn, not after it


def test_programs_that_connect_and_close_in_a_loop_on_every_port_of_both_families_stall_no_service(world, drovel):
    """Each listener takes its share of a turn, so the datagrams are answered at once. A query over TCP and the
    control port wait in the system's queues behind the churners' connections (under Wine about 8 s, natively under
    2), so what is judged of them is that they are answered while the churn goes on."""
    NameServer(world, NAME_SERVER)
    drovel.start(service(host="any"), dns_service(NAME_SERVER, listening_on="any"), options=PRODUCT_LEVEL)
    churners = [Churner(world.client, port, address)
                for port in (DNS_PORT, PROXY_PORT, CONTROL_PORT) for address in ("127.0.0.1", "::1")]
    for churner in churners:
        churner.wait_until_churning()
    asked = {f"udp {number}": within(2 * MARGIN, lambda seconds: answered_over_udp(f"udp{number}.example", seconds))
             for number in range(3)}
    asked["tcp"] = within(20, lambda seconds: answered_over_tcp("tcp.example", seconds))
    asked["control port"] = within(20, answered_on_the_control_port)
    ended = [churner.has_ended() for churner in churners]
    for churner in churners:
        churner.stop()
    print(f"answered, and seconds: {asked}")
    assert all(answered for answered, _ in asked.values()), asked
    assert not any(ended)  # each was answered beside the churn, not after it


def test_a_program_that_connects_and_closes_in_a_loop_is_held_to_the_accept_rate(world, drovel):
    most, window = 2, 0.5  # clients a listener takes in any half second
    drovel.start(service(lines=[f"max_incoming_connections_per_interval = {most}"]), options=PRODUCT_LEVEL)
    churner = Churner(world.client, PROXY_PORT)
    started = time.monotonic()
    churner.wait_until_churning()  # the system's queue takes them while drovel waits
    time.sleep(2)
    handled, elapsed = drovel.sessions_handled(), time.monotonic() - started
    churner.stop()
    print(f"{handled} clients taken in {elapsed:.1f} s")
    assert 0 < handled <= most * (elapsed // window + 1)
