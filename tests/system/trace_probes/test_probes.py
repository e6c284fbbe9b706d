"""The trace's probes against real peers."""

import re

import pytest

from rig import peers, wait_for
from rig.ip_helper import install_ip_helper
from rig.leaks import bring_tunnel_up
from rig.servers import TcpServer, read_head, read_to_end
from rig.world import CLIENT_IPV4

SERVER = "203.0.113.10"
BLACK_HOLE = "203.0.113.66"
TIME = r"\d+(\.\d)?"


def drop_packets_to(host, address):
    chain = f"type filter hook prerouting priority 0; ip daddr {address} drop;"
    host.run("nft", f"table ip filter {{ chain in {{ {chain} }}; }}")


def check_answers(driver, command, expected):
    """Runs all the probes at once."""
    running = {words: driver.start(command, *words) for words in expected}
    for words, process in running.items():
        answer, = driver.result(process)
        assert re.fullmatch(expected[words], answer), f"{words} gave {answer}"


def test_only_a_refusal_is_a_reset(world, driver):
    server = TcpServer(world, SERVER, 443, read_to_end)
    TcpServer(world, "2001:db8::10", 443, read_to_end)
    drop_packets_to(world.internet, BLACK_HOLE)
    world.client.ip("address add 192.168.77.9/24 dev eth0", "route add unreachable 198.51.100.0/24")
    check_answers(driver, "connect", {
        (SERVER, 443, "192.168.77.9"): TIME,
        ("2001:db8::10", 443, CLIENT_IPV4): TIME,  # a source of the other family is ignored
        (SERVER, 444, "any"): "rst",
        (BLACK_HOLE, 443, "any"): "-",
        (SERVER, 443, "192.0.2.99"): "-",  # not our address
        ("198.51.100.1", 443, "any"): "-",
    })
    assert wait_for(lambda: server.clients) == ["192.168.77.9"]


def test_the_socks_probe_tells_how_the_far_side_behaves(world, driver):
    world.add_name("www.example", SERVER)
    TcpServer(world, SERVER, 22, lambda connection: (connection.sendall(b"SSH-2.0\r\n"), read_to_end(connection)))
    TcpServer(world, SERVER, 443, read_to_end)
    TcpServer(world, "2001:db8::10", 25, lambda connection: None)
    world.client.spawn("microsocks", "-i", "127.0.0.1", "-p", 1080, port=1080)
    proxy = ("127.0.0.1", 1080)
    check_answers(driver, "socks", {
        (*proxy, "www.example", 22): f"data:{TIME}",
        (*proxy, SERVER, 443): "open",
        (*proxy, "2001:db8::10", 25): f"closed:{TIME}",
        (*proxy, SERVER, 444): "-",
        (*proxy, "x" * 256, 22): "-",
        ("127.0.0.1", 1081, SERVER, 22): "-",
        ("localhost", 1080, SERVER, 22): "-",
    })


def test_a_stopped_probe_gives_no_result(world, driver):
    proxy = peers.socks_server(world)
    server = TcpServer(world, SERVER, 443, read_to_end)
    watching = driver.start("socks", proxy.address, proxy.port, SERVER, 443)
    wait_for(lambda: server.clients)
    assert driver.stop(watching) == ["-"]


def test_http_probes_take_any_status_and_mark_new_connections(world, driver):
    requests = []

    def answer_twice(connection):
        for _ in range(2):
            requests.append(read_head(connection)[0].split()[1])
            connection.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 2\r\n\r\nno")

    server = TcpServer(world, "10.255.0.1", 88, answer_twice)
    peer = peers.socks_server(world)
    proxy = f"socks5://{peer.address}:{peer.port}"
    check_answers(driver, "http", {("http://10.255.0.1:88", proxy): TIME, ("http://10.255.0.1:89", proxy): "-"})

    loop = driver.start("http-loop", "http://10.255.0.1:88", proxy)
    loop.wait_for_output("tun 3 0")
    peer.process.stop()
    server.close()
    wait_for(lambda: re.search(r" [1-9]\d* -\n", loop.output()), "a lost request")
    shown = re.sub(TIME + r"(?=\+?\n)", "ms", loop.output())
    assert "tun 1 0 ms+\ntun 2 0 ms\ntun 3 0 ms+\n" in shown
    assert requests[:4] == ["/", "/?n=1", "/?n=2", "/?n=3"]
    assert set(server.clients) == {peer.address}
    driver.stop(loop)


def test_a_ping_target_that_is_added_again_starts_from_nothing(world, wine, driver):
    install_ip_helper(wine)
    world.internet.add_address(SERVER)
    drop_packets_to(world.internet, BLACK_HOLE)
    pinging = driver.start("ping", SERVER, BLACK_HOLE)
    wait_for(lambda: re.search(rf"{BLACK_HOLE} 0 [1-9]\d* -", pinging.output()), "a lost ping")
    lines = driver.stop(pinging)  # with requests in flight
    assert any(re.fullmatch(rf"{SERVER} [1-9]\d* \d+ {TIME}", line) for line in lines)
    assert {line.split()[1] for line in lines if line.startswith(BLACK_HOLE)} == {"0"}
    assert lines[-1] == "s1 gone"
    driver.start("ping", SERVER, BLACK_HOLE).wait_for_output(BLACK_HOLE)


def test_the_computer_and_its_tunnel_are_described(world, wine, driver):
    install_ip_helper(wine)
    version, model, route = driver.run("computer")
    assert re.fullmatch(r"Windows 10\.0\.\d+.*", version) and model and route == "no tunnel"
    bring_tunnel_up(world)
    wait_for(lambda: re.fullmatch(r"wintun [\d.]+", driver.run("computer")[2]), "the tunnel to be found")


@pytest.mark.parametrize("echoes", ["Wine's", "the stand-in's"])
def test_a_path_is_traced_through_an_outage_of_the_server(world, wine, driver, echoes):
    if echoes != "Wine's":
        install_ip_helper(wine)
    isp, server = world.add_host("isp"), world.add_host("server")
    for near, far, net in ((world.internet, isp, "10.1.0"), (isp, server, "10.2.0")):
        near.link("out0", far, "in0")
        near.ip(f"address add {net}.1/24 dev out0", f"route add default via {net}.2")
        far.ip(f"address add {net}.2/24 dev in0", f"route add {CLIENT_IPV4} via {net}.1")
        near.sysctl("ipv4/ip_forward", 1)
        near.sysctl("ipv4/icmp_ratemask", 0)
    world.add_name("vpn.example", SERVER)
    world.internet.ip(f"address del {SERVER}/32 dev lo")
    server.add_address(SERVER)

    tracing = driver.start("path", "vpn.example:443", CLIENT_IPV4)
    tracing.wait_for_output(f"primary {SERVER} (the first address)")
    drop_packets_to(server, SERVER)
    tracing.wait_for_output("# path: the last seconds")
    server.run("nft", "flush ruleset")
    tracing.wait_for_output("# path: while the server did not answer")
    lines = driver.stop(tracing)

    text = "\n".join(lines)
    assert f"# path: tracing 1 server addresses ({SERVER}) on eth0" in text
    assert f"from one echo each: {SERVER} 3 hops" in text
    assert re.search(rf"^\d\d:\d\d:\d\d\.\d\d\d path 1 addr: 1:{TIME}\S* 2:{TIME}\S* dst:", text, re.MULTILINE)
    assert re.findall(r"! path: (\D+)", text) == ["none of the ", "the server answers again after "]
    assert lines[-2:] == ["hop 1 is 192.168.77.1", "hop 2 is 10.1.0.2"]
