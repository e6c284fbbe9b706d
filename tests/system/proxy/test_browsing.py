"""What a browser sees through the proxy: kept-alive connections that are as quick as without it, and requests that
reach only the host they name."""

import socket
import statistics
import time

import pytest

from rig import peers
from rig.drovel import connect, read_until_closed, service, socks5
from rig.servers import TcpServer, kept_alive_server, payload, read_exactly, read_head

ORIGIN = "203.0.113.11"
REQUESTS = 30
# More than one read of the relay, and a little more than one Shadowsocks chunk or TLS record.
LARGE = 17_000
SMALL = 2_000


def open_road(road, port):
    if road == "direct":
        connection = socket.create_connection((ORIGIN, port), timeout=60)
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        return connection
    if road == "socks5":
        return socks5(ORIGIN, port)
    connection = connect()
    connection.sendall(f"CONNECT {ORIGIN}:{port} HTTP/1.1\r\n\r\n".encode())
    assert read_head(connection) == ["HTTP/1.1 200 Connection EsTaBlisHed"]
    return connection


def writes_of(case):
    """The request as the client writes it, and the size of its answer."""
    upload = b"u" * 3000
    head = b"POST /%d HTTP/1.1\r\nHost: origin\r\nContent-Length: %d\r\n\r\n"
    return {
        "large answer": ([b"GET /%d HTTP/1.1\r\nHost: origin\r\n\r\n" % LARGE], LARGE),
        "small answer": ([b"GET /%d HTTP/1.1\r\nHost: origin\r\n\r\n" % SMALL], SMALL),
        "body in a second write": ([head % (SMALL, len(upload)), upload], SMALL),
        "body with the head": ([head % (SMALL, len(upload)) + upload], SMALL),
    }[case]


CASES = ["large answer", "small answer", "body in a second write", "body with the head"]


def exchange(connection, case):
    """Seconds from a request's first write to the last byte of its answer."""
    writes, size = writes_of(case)
    start = time.perf_counter()
    for index, piece in enumerate(writes):
        if index:
            time.sleep(0.001)  # so that the proxy reads the pieces apart
        connection.sendall(piece)
    read_head(connection)
    read_exactly(connection, size)
    return time.perf_counter() - start


def median_exchanges(connections):
    """The median of each road and case, each road on one kept-alive connection. Roads and cases take turns, so that
    a busy moment of the machine slows them alike."""
    durations = {(road, case): [] for road in connections for case in CASES}
    for _ in range(REQUESTS):
        for road, connection in connections.items():
            for case in CASES:
                durations[(road, case)].append(exchange(connection, case))
    return {key: statistics.median(values) for key, values in durations.items()}


@pytest.mark.parametrize("road", ["socks5", "connect"])
def test_kept_alive_answers_come_as_quickly_as_without_the_proxy(world, drovel, road):
    kept_alive_server(world, ORIGIN, 80, lambda path: (b"application/octet-stream", payload(int(path.strip("/")))))
    drovel.start(service(), options=["-v"])
    with open_road("direct", 80) as direct, open_road(road, 80) as proxied:
        medians = median_exchanges({"direct": direct, road: proxied})
    cost = {case: medians[(road, case)] / medians[("direct", case)] for case in CASES}
    # A relay that waits for the peer's delayed acknowledgement takes 40 ms or more where directly it takes well under
    # one. Measured on a busy machine, a large answer then cost 12 to 39 times what a small one did (Wine the least),
    # and without the wait at most 3.6 times. Wine and load slow every road, but the roads, taking turns, alike.
    assert cost["large answer"] < 8 * cost["small answer"], cost
    assert cost["body in a second write"] < 8 * cost["body with the head"], cost


# What the relay reads from a server at once: answers that fill its reads to the byte end in a full read, and one
# byte more leaves a tail of one. Sixteen reads are a turn of the event loop, so an answer of sixteen ends with the
# turn's last read, and one of a million bytes spans turns.
READ = 16_419
FILLING = [n * READ + extra for n in (1, 2, 3, 16) for extra in (0, 1)] + [1_000_000]
ALONE = 1_000


def sized_answers(connection):
    """Answers each eight-byte size with that many bytes, in one write, for as long as the client asks."""
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    while size := connection.recv(8, socket.MSG_WAITALL):
        connection.sendall(payload(int.from_bytes(size, "big")))


@pytest.mark.parametrize("road", ["direct", "shadowsocks"])
def test_an_answer_that_fills_the_relays_reads_leaves_whole_at_once(world, drovel, road):
    """A read that fills all it asked for lets its bytes wait for the next; the last of an answer must not wait for the
    client's delayed acknowledgement (40 ms on Linux, up to 200 ms on Windows), whatever its size."""
    TcpServer(world, ORIGIN, 81, sized_answers)
    drovel.start(service(peers.shadowsocks_server(world, verbose=False, no_delay=True).uri if road == "shadowsocks"
                         else "direct://"))
    durations = {(through, size): [] for through in ("no proxy", road) for size in [ALONE, *FILLING]}
    with open_road("direct", 81) as direct, socks5(ORIGIN, 81) as proxied:
        for _ in range(REQUESTS):
            for through, connection in [("no proxy", direct), (road, proxied)]:
                for size in [ALONE, *FILLING]:
                    start = time.perf_counter()
                    connection.sendall(size.to_bytes(8, "big"))
                    assert read_exactly(connection, size) == payload(size)
                    durations[(through, size)].append(time.perf_counter() - start)
    medians = {key: statistics.median(values) for key, values in durations.items()}
    cost = {size: medians[(road, size)] / medians[("no proxy", size)] for size in [ALONE, *FILLING]}
    # As with the kept-alive answers above: a wait for an acknowledgement costs 40 ms where an answer takes well under
    # one, so a held tail costs dozens of times what an answer alone does.
    assert all(cost[size] < 8 * cost[ALONE] for size in FILLING), cost


def read_request(connection):
    """A request's head and its body, by length or in chunks, as they came."""
    head = read_head(connection)
    request = "\r\n".join(head).encode() + b"\r\n\r\n"
    lengths = [int(line.split(":")[1]) for line in head if line.lower().startswith("content-length:")]
    if not any(line.lower().startswith("transfer-encoding:") for line in head):
        return request + read_exactly(connection, sum(lengths))
    while not request.endswith(b"\r\n0\r\n\r\n"):
        request += read_exactly(connection, 1)
    return request


FIRST_REQUESTS = {
    "without a body": (b"GET http://a.example/page HTTP/1.1\r\nHost: a.example\r\nCookie: a\r\n\r\n",
                       b"GET /page HTTP/1.1\r\nHost: a.example\r\nCookie: a\r\nConnection: close\r\n\r\n"),
    "with a length": (b"POST http://a.example/form HTTP/1.1\r\nHost: a.example\r\nContent-Length: 4\r\n\r\nbody",
                      b"POST /form HTTP/1.1\r\nHost: a.example\r\nContent-Length: 4\r\nConnection: close\r\n\r\nbody"),
    "in chunks": (b"POST http://a.example/form HTTP/1.1\r\nHost: a.example\r\nTransfer-Encoding: chunked\r\n\r\n"
                  b"4\r\nbody\r\n0\r\n\r\n",
                  b"POST /form HTTP/1.1\r\nHost: a.example\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                  b"4\r\nbody\r\n0\r\n\r\n"),
}


@pytest.fixture
def origins(world):
    """a.example and b.example, which keep every connection alive whatever their clients ask, and answer with their
    names. The requests that each received are in the result."""
    received = {"a.example": [], "b.example": []}

    def keep_alive(name):
        def serve(connection):
            while True:
                received[name].append(read_request(connection))
                connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: keep-alive\r\n\r\n"
                                   + name.encode())

        return serve

    for name, address in [("a.example", "203.0.113.11"), ("b.example", "203.0.113.12")]:
        world.add_name(name, address)
        TcpServer(world, address, 80, keep_alive(name))
    return received


@pytest.mark.parametrize("first", FIRST_REQUESTS)
@pytest.mark.parametrize("when", ["after the answer", "with the first"])
def test_a_second_request_on_one_connection_never_reaches_the_first_ones_server(drovel, origins, first, when):
    drovel.start(service())
    request, forwarded = FIRST_REQUESTS[first]
    second = b"GET http://b.example/page HTTP/1.1\r\nHost: b.example\r\nCookie: b\r\n\r\n"
    with connect() as client:
        client.sendall(request if when == "after the answer" else request + second)
        assert read_head(client)[0] == "HTTP/1.1 200 OK" and read_exactly(client, 9) == b"a.example"
        if when == "after the answer":
            # Once its answer has come, the origin is told that nothing more comes, and the session ends with it.
            client.sendall(second)
            assert read_until_closed(client) == b""
        # Sent with the first, the second is dropped before the answer has begun, and the origin is not told that
        # nothing more comes (some drop their answer then): the session ends with the client.
    drovel.wait_until_idle()
    assert origins == {"a.example": [forwarded], "b.example": []}
    assert "Client sent more after its request to a.example; it is not passed on" in drovel.log()


def test_a_client_that_reuses_its_proxy_connection_gets_each_answer_from_its_own_server(drovel, origins, curl):
    drovel.start(service())
    # curl keeps the connection for the second URL, and asks again on a new one when it ends unanswered.
    assert curl("--proxy", "http://127.0.0.1:16005", "http://a.example/1", "http://b.example/2") == b"a.exampleb.example"
    assert [len(requests) for requests in origins.values()] == [1, 1]


@pytest.mark.parametrize("kind", ["direct", "chacha20-ietf-poly1305", "http"])
def test_a_request_that_more_follows_at_once_is_answered_through_every_upstream(drovel, origins, upstream, kind):
    """Some clients end a body with an empty line more. An upstream that takes the end of its client's sending for a
    client that has left, as ss-server does, would drop the answer had drovel passed such an end on."""
    drovel.start(service(upstream(kind)))
    request = FIRST_REQUESTS["with a length"][0]
    with connect() as client:
        client.sendall(request + b"\r\n")
        assert read_head(client)[0] == "HTTP/1.1 200 OK" and read_exactly(client, 9) == b"a.example"
    drovel.wait_until_idle()
    # An upstream proxy adds lines of its own.
    assert [request.endswith(b"\r\n\r\nbody") for request in origins["a.example"]] == [True], origins
    assert origins["b.example"] == []
