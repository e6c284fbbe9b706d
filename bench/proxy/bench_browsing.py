"""Browsing through drovel against browsing without it: kept-alive answers on each road, and a page of many resources
loaded by a real browser. The roads take turns, so that a busy machine hits all alike."""

import socket
import statistics
import time

import pytest

from rig import peers
from rig.certificates import Authority
from rig.chromium import Chromium
from rig.drovel import Drovel, connect, service, socks5
from rig.servers import TcpServer, kept_alive_server, payload, read_exactly, read_head, splice

ORIGIN = "203.0.113.11"
ROUNDS = 15
REQUESTS = 10
# More than one read of the relay, and a little more than one Shadowsocks chunk or TLS record.
ANSWER = 17_000
UPLOAD = 3_000
IMAGES = 60
# A load's time is mostly the browser's own work, which a busy machine stretches by a tenth or more either way: 78
# ratios put their median within a few hundredths.
ROUNDS_OF_LOADS = 78
# The order of the roads in six rounds after one another: each road comes in each place twice, and follows each other
# road three times, across the rounds' ends too, so that what a load leaves behind (a proxy's connections closing, a
# context being let go) falls on every road alike.
ORDERS = ((0, 1, 2), (0, 2, 1), (2, 1, 0), (1, 0, 2), (1, 2, 0), (2, 0, 1))
BUILD_PORTS = {"native": 16005, "windows": 16105}
UPSTREAMS = {"": 0, "through Shadowsocks": 1, "through an HTTPS upstream": 2}


def svg(size):
    start, end = b'<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><!--', b"--></svg>"
    return start + b"x" * (size - len(start) - len(end)) + end


def page():
    images = "".join(f'<img src="/image/{number}.svg">' for number in range(IMAGES))
    return f"<!DOCTYPE html><html><body>{images}</body></html>".encode()


def answer(path):
    return b"application/octet-stream", payload(int(path.rpartition("/")[2]))


def web_server(world):
    """nginx, with the page and its images."""
    folder = world.folder / "nginx"
    (folder / "www/image").mkdir(parents=True)
    (folder / "www/page.html").write_bytes(page())
    for number in range(IMAGES):
        (folder / f"www/image/{number}.svg").write_bytes(svg(ANSWER))
    temporary = "".join(f"{kind}_temp_path {folder}/{kind};" for kind in ("client_body", "proxy", "fastcgi", "uwsgi",
                                                                           "scgi"))
    (folder / "nginx.conf").write_text(
        f"daemon off; master_process off; user root; error_log stderr; pid {folder}/nginx.pid;"
        "events { worker_connections 1024; }"
        f"http {{ access_log off; {temporary} types {{ text/html html; image/svg+xml svg; }}"
        f"server {{ listen {ORIGIN}:80; root {folder}/www; }} }}")
    world.internet.add_address(ORIGIN)
    world.internet.spawn("nginx", "-c", folder / "nginx.conf", "-p", folder, port=80)


HTTPS_UPSTREAM = ("203.0.113.22", 443)


def https_upstream(world, authority):
    """An HTTPS proxy that sends what it has at once. The rig's other, tinyproxy behind stunnel, makes its own
    clients wait 40 ms for their acknowledgements, with drovel or without."""
    def tunnel(connection):
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        target = read_head(connection)[0].split()[1].rpartition(":")
        onwards = socket.create_connection((target[0], int(target[2])), timeout=60)
        onwards.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        connection.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        splice(connection, onwards)

    TcpServer(world, *HTTPS_UPSTREAM, tunnel, authority.server("sirrow.example"))
    world.add_name("sirrow.example", HTTPS_UPSTREAM[0])
    return (f"https://{HTTPS_UPSTREAM[0]}:{HTTPS_UPSTREAM[1]}/?sni_hostname=sirrow.example"
            f"&embedded_cert={peers.embedded(authority)}")


def start_drovels(world):
    """One of each build, with a service for each upstream. A Shadowsocks server must send at once, as its option
    --no-delay has it, or every client of it waits for its own acknowledgements."""
    authority = Authority(world.folder)
    remotes = ["direct://", peers.shadowsocks_server(world, verbose=False, no_delay=True).uri,
               https_upstream(world, authority)]
    for build, port in BUILD_PORTS.items():
        drovel = Drovel(world, build)
        blocks = [service(remote, name=f"road{index}", port=port + index) for index, remote in enumerate(remotes)]
        drovel.spawn("-c", drovel.configure(*blocks)).wait_for_output("drovel started")
    return authority


def through_the_https_upstream(authority):
    """The HTTPS upstream, spoken to without drovel."""
    raw = socket.create_connection(HTTPS_UPSTREAM, timeout=60)
    raw.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    connection = authority.client_context().wrap_socket(raw, server_hostname="sirrow.example")
    connection.sendall(f"CONNECT {ORIGIN}:80 HTTP/1.1\r\n\r\n".encode())
    read_head(connection)
    return connection


def open_road(road, port, authority=None):
    """A connection to the origin's port 80."""
    if road == "no proxy":
        connection = socket.create_connection((ORIGIN, 80), timeout=60)
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        return connection
    if road == "the HTTPS upstream without drovel":
        return through_the_https_upstream(authority)
    if road.startswith("SOCKS5"):
        return socks5(ORIGIN, 80, proxy_port=port)
    connection = connect(port)
    if road.startswith("HTTP CONNECT"):
        connection.sendall(f"CONNECT {ORIGIN}:80 HTTP/1.1\r\n\r\n".encode())
        read_head(connection)
    return connection


def request(road, case):
    """The request's writes, and the size of its answer."""
    target = f"http://{ORIGIN}/" if road == "HTTP proxy" else "/"
    closing = "Connection: close\r\n" if road in ("HTTP proxy", "no proxy, a connection each") else ""
    if case == "answers":
        return [f"GET {target}{ANSWER} HTTP/1.1\r\nHost: {ORIGIN}\r\n{closing}\r\n".encode()], ANSWER
    head = f"POST {target}100 HTTP/1.1\r\nHost: {ORIGIN}\r\n{closing}Content-Length: {UPLOAD}\r\n\r\n"
    return [head.encode(), b"u" * UPLOAD], 100


def exchange(connection, writes, size):
    for index, piece in enumerate(writes):
        if index:
            time.sleep(0.001)  # so that the proxy reads the pieces apart; directly too
        connection.sendall(piece)
    read_head(connection)
    read_exactly(connection, size)


def seconds_per_request(road, case, port, authority):
    writes, size = request(road, case)
    start = time.perf_counter()
    if road in ("HTTP proxy", "no proxy, a connection each"):
        for _ in range(REQUESTS):
            with open_road("no proxy" if road.startswith("no proxy") else road, port) as connection:
                exchange(connection, writes, size)
    else:
        with open_road(road, port, authority) as connection:
            for _ in range(REQUESTS):
                exchange(connection, writes, size)
    return (time.perf_counter() - start) / REQUESTS


@pytest.mark.parametrize("case", ["answers", "uploads"])
def bench_kept_alive_requests_on_each_road(world, case):
    """17 KB answers, or requests whose body follows their head in a second write, one after another."""
    kept_alive_server(world, ORIGIN, 80, answer)
    authority = start_drovels(world)
    roads = {("no proxy", 0): "", ("no proxy, a connection each", 0): "", ("the HTTPS upstream without drovel", 0): ""}
    for build, port in BUILD_PORTS.items():
        for upstream, offset in UPSTREAMS.items():
            for kind in ("SOCKS5", "HTTP CONNECT") if upstream else ("SOCKS5", "HTTP CONNECT", "HTTP proxy"):
                roads[(f"{kind} {upstream}".strip(), port + offset)] = build
    times = {road: [] for road in roads}
    for _ in range(ROUNDS):
        for road, port in roads:
            times[(road, port)].append(seconds_per_request(road, case, port, authority))

    direct = {road: statistics.median(times[(road, 0)]) for road, port in roads if port == 0}
    print(f"\n{case}, median ms a request: no proxy {direct['no proxy'] * 1000:.2f} kept alive, "
          f"{direct['no proxy, a connection each'] * 1000:.2f} with a connection each; the HTTPS upstream without "
          f"drovel {direct['the HTTPS upstream without drovel'] * 1000:.2f}")
    worst = 0
    for (road, port), build in roads.items():
        if not build:
            continue
        median = statistics.median(times[(road, port)])
        # Through an upstream, against that upstream spoken to without drovel as well.
        baselines = ["no proxy, a connection each" if road == "HTTP proxy" else "no proxy"]
        baselines += ["the HTTPS upstream without drovel"] if "HTTPS" in road else []
        ratios = [median / direct[baseline] for baseline in baselines]
        print(f"  {build:8} {road:40} {median * 1000:5.2f} ms, "
              + ", ".join(f"{ratio:.2f} times {baseline}" for ratio, baseline in zip(ratios, baselines)))
        if build == "native":
            worst = max(worst, ratios[-1])
    # A wait for a delayed acknowledgement costs 40 ms or more, fifty times what a request takes here.
    assert worst < 3


@pytest.mark.parametrize("build", BUILD_PORTS)
def bench_a_page_of_many_images_in_chromium(world, build):
    """Every road loads the page once a round, in the orders of `ORDERS` by turns, and each load through drovel is set
    against the load without a proxy of its round: what the machine does meanwhile slows both alike. The verdict is the
    median of those ratios. Each load has a new context of one browser, so that no road keeps a browser of its own: on
    a busy machine, one of three browsers took half as long again as the others throughout a run."""
    web_server(world)
    start_drovels(world)
    port = BUILD_PORTS[build]
    roads = {"no proxy": None, "HTTP proxy": f"http://127.0.0.1:{port}", "SOCKS5": f"socks5://127.0.0.1:{port}"}
    url = f"http://{ORIGIN}/page.html"
    seconds = {road: [] for road in roads}
    browser = Chromium(world.client, world.folder / "chromium")
    try:
        for round_ in range(-1, ROUNDS_OF_LOADS):  # the first round warms the browser up and is not counted
            for road in (list(roads)[place] for place in ORDERS[round_ % len(ORDERS)]):
                with browser.fresh_tab(roads[road]) as tab:
                    took = tab.load(url)
                    shown = "[...document.images].filter(image => image.complete && image.naturalWidth > 0).length"
                    assert tab.evaluate(shown) == IMAGES, road
                if round_ >= 0:
                    seconds[road].append(took)
    finally:
        browser.close()

    ratios = {road: [load / direct for load, direct in zip(seconds[road], seconds["no proxy"])]
              for road in roads if road != "no proxy"}
    print(f"\n{build}: a page of {IMAGES} images of {ANSWER:,} bytes, to its load event, {ROUNDS_OF_LOADS} rounds; "
          f"median no proxy {statistics.median(seconds['no proxy']) * 1000:.0f} ms; "
          + "; ".join(f"{road} {statistics.median(seconds[road]) * 1000:.0f} ms, median ratio "
                      f"{statistics.median(figures):.2f} (quartiles {quartiles(figures)})"
                      for road, figures in ratios.items()))
    # Under Wine each request through drovel waits 3 to 15 ms for its answer, against 0.5 natively: the cost of Wine's
    # socket calls, which grows with the machine's load. Windows itself is on the release checklist.
    assert build == "windows" or max(statistics.median(figures) for figures in ratios.values()) <= 1.1


def quartiles(figures):
    low, _, high = statistics.quantiles(figures, n=4)
    return f"{low:.2f} to {high:.2f}"
