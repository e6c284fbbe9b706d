"""The commands' payloads, and what the service does to files, processes and routes for them."""

import os
import socket
import struct

from rig import built, wait_for
from rig.helper_pipe import Command, Event, Kind, Status, field
from rig.helper_service import PROGRAM
from rig.world import ROUTER_IPV4

HALTMERE = "com.zembric.haltmere.exe"


def test_replies_have_their_layouts(scripted):
    client = scripted.claim()
    name = scripted.run_connection(client)
    assert client.ok(Command.GET_TRANSFERRED, name) == struct.pack("<QQ", 1, 2)
    assert client.ok(Command.GET_ENDPOINT, name) == field("vpn.example:443,2001:db8::1:1194", 256)
    assert client.ok(Command.GET_REMOTES, name) == struct.pack("<II", 2, 2) + field(
        "vpn.example:443,[2001:db8::1]:1194", 16384)
    assert client.ok(Command.GET_OUTBOUND_BYTES, name) == struct.pack(
        "<I64s64sQQ", 1, b"Proxy", b"proxy", 3, 4).ljust(18436, b"\0")
    assert client.ok(Command.GET_LOG_FILE, name) == field("C:/users/root/Temp/work/config/home.conf", 1024)

    assert client.status(Command.GET_LOG, name) == Status.ERROR  # an empty text
    client.ok(Command.SET_AUTH, field(name, 251) + b"u" * 256 + b"p" * 256)
    assert client.ok(Command.GET_LOG, name) == b"u" * 255 + b"p" * 255
    assert "ppp" not in scripted.log()

    client.ok(Command.STOP_CONFIG, name)
    client.ok(Command.REMOVE_CONFIG, name)
    assert client.status(Command.REMOVE_CONFIG, name) == Status.ERROR


def test_a_real_kind_runs_through_the_library(helper):
    client = helper.claim()
    path = helper.tmp_dir / "resolver.conf"
    path.write_text(";lumrel name resolver\n;lumrel dns 127.0.0.53\n")
    name = client.add_config(path, Kind.DNS)
    for command in (Command.START_CONFIG, Command.WAIT_CONN_EST, Command.SET_DNS):
        client.ok(command, name)
    assert "DNS server '127.0.0.53' is unreachable" in helper.log()
    assert client.ok(Command.FETCH_LISTENING_ADDRESS, name) == b"{}"
    pid_file = helper.tmp_dir / "com.zembric.lumrel.dns.0.pid"
    assert pid_file.exists()

    helper.kill()
    assert helper.start().claim().ok(Command.GET_OWNER) == bytes([1, 1, 1, 0, 0, 0, 0])
    assert not pid_file.exists()


def test_tcp_statistics_are_switched_on_once(helper, world):
    with world.internet.entered():
        listener = world.keep(socket.create_server((ROUTER_IPV4, 443)))
    world.wine.spawn(built("tcp_talker.exe"), ROUTER_IPV4, ROUTER_IPV4)  # Wine names no owner of an IPv6 connection
    for _ in range(2):
        world.keep(listener.accept()[0]).recv(1)

    client = helper.connect()
    counts = [struct.unpack("<4I", client.ok(Command.ENABLE_TCP_STATS, mask)) for mask in (0, 3, 3)]
    assert counts == [(0, 0, 0, 0), (2, 0, 0, 0), (0, 2, 0, 0)]


def test_the_dump_goes_nowhere_but_into_a_folder_that_the_client_may_write(helper, wine):
    """The folder above the working folder must pass the working folder's test, here failed by a link, as Wine lets
    every client write everywhere. Then no dump is written, not even into the folder that an earlier client named."""
    client = helper.claim()
    elsewhere = wine.drive_c / "elsewhere"
    (elsewhere / "config").mkdir(parents=True)
    (wine.drive_c / "mine").mkdir()
    os.symlink(elsewhere, wine.drive_c / "mine/linked")
    client.ok(Command.SET_TMP_DIR, wine.drive_c / "mine/linked/config")
    assert "/mine/linked' is a link, or is not writable for the caller; no crash dump will be written" in helper.log()

    wine.run(built("saboteur.exe"), PROGRAM, check=True)
    wine.wait_until_gone(PROGRAM, timeout=150)
    assert not list(wine.drive_c.rglob("*.dmp")), "not there, and not above the earlier working folder"


def test_paths_that_a_client_names_are_checked(scripted, wine):
    client = scripted.claim()
    secret = wine.drive_c / "secret"
    secret.write_text("secret")
    os.link(secret, scripted.tmp_dir / "linked.conf")
    assert client.add_config(scripted.tmp_dir / "linked.conf", Kind.XRAY) is None
    assert client.add_config(scripted.tmp_dir / "missing.conf", Kind.XRAY) is None
    assert "missing.conf' does not exist, so cannot parse configuration" in scripted.log()

    assert client.status(Command.SET_TMP_DIR, scripted.log_file) == Status.ERROR
    assert "helper.log' is not a directory. Using default tmp dir." in scripted.log()

    for path in (secret, wine.program_folder / "../other.exe", wine.program_folder / "sub/other.exe"):
        assert client.status(Command.TELL_XRAY, path) == Status.BAD_REQUEST
    assert scripted.log().count(": the image is outside the service's directory") == 3
    assert client.status(Command.TELL_XRAY, wine.program_folder / "missing.exe") == Status.ERROR
    client.ok(Command.TELL_XRAY, field("c:/PROGRAM FILES/velquin/lumrelhelper.exe", 1024))

    for path in (r"\\.\pipe\lumrelhelper", r"C:\no\such\folder.log"):
        assert client.status(Command.SET_LOG_PATH, field(path, 1024)) == Status.ERROR


def test_left_overs_are_stopped_only_when_they_are_ours(scripted, wine):
    elsewhere = wine.drive_c / "elsewhere"

    def bystander(file_name, folder=None):
        client = scripted.connect(wine.install("pipe_relay.exe", folder=folder, rename=file_name))
        client.ok(Command.GET_OWNER)  # the version alone would let the session close after a quiet while
        return client

    ours, foreign = bystander("com.zembric.drovel.exe"), bystander("com.zembric.drovel.exe", elsewhere)
    openvpn, foreign_openvpn = bystander("com.zembric.openvpn.exe"), bystander("com.zembric.openvpn.exe", elsewhere)
    for middle, pid in [("drovel", ours.pid), ("dr.1", foreign.pid), ("sirrow.2", foreign.pid), ("sirrow.3", 999_996),
                        ("openvpn.16006", openvpn.pid), ("dns.0", openvpn.pid)]:
        (scripted.tmp_dir / f"com.zembric.lumrel.{middle}.pid").write_text(f"{pid}\n")
    (scripted.tmp_dir / "other.pid").write_text(str(openvpn.pid))

    owner = scripted.claim()
    assert ours.wait_for_event(Event.OWNER_CHANGED) and ours.is_closed_by_service()
    assert [path.name for path in scripted.tmp_dir.iterdir()] == ["other.pid"]
    openvpn.ok(Command.VERSION)

    owner.ok(Command.TELL_OVPN, wine.install("pipe_relay.exe", rename="com.zembric.tunshim.exe"))
    owner.ok(Command.TELL_DR, wine.program_folder / "com.zembric.drovel.exe")
    owner.ok(Command.EXIT)
    owner.wait_for_event(Event.RESET_END)
    wait_for(lambda: len(wine.process_ids("com.zembric.openvpn.exe")) == 1, "the end of our OpenVPN")
    foreign.ok(Command.VERSION)
    foreign_openvpn.ok(Command.VERSION)


def test_the_kill_switch_outlives_its_owner_but_not_the_service(helper, world):
    def blocked():
        return "default" not in world.client.ip("route show")

    haltmere = world.wine.install(HALTMERE)
    owner = helper.claim()
    assert owner.status(Command.START_HALTMERE) == Status.ERROR
    owner.ok(Command.TELL_HALTMERE, haltmere)
    owner.ok(Command.STOP_HALTMERE)
    owner.ok(Command.START_HALTMERE)
    owner.ok(Command.START_HALTMERE)
    wait_for(blocked, "the kill switch to arm")
    assert helper.log().count("Started the killswitch (pid") == 1 and ", immediate)" in helper.log()
    helper.wait_for_log("\nkillswitch: ")
    assert len(world.wine.process_ids(HALTMERE)) == 1

    owner.ok(Command.EXIT)
    owner.wait_for_event(Event.RESET_END)
    assert blocked()
    helper.claim().close()
    successor = helper.claim()
    assert successor.ok(Command.HALTMERE_ACTIVE) == b"\1" and blocked()
    wait_for(lambda: successor.status(Command.STOP_HALTMERE) == Status.OK, "the kill switch to stop")
    assert successor.ok(Command.HALTMERE_ACTIVE) == b"\0" and not blocked()
    helper.wait_for_log("closed its output")

    successor.ok(Command.START_HALTMERE)
    wait_for(blocked, "the kill switch to arm again")
    helper.run("stop", check=True)
    wait_for(lambda: not blocked(), "the routes to return")


def test_a_kill_switch_that_will_not_stop_is_reported_and_left_running(helper, wine):
    owner = helper.claim()
    owner.ok(Command.TELL_HALTMERE, deaf := wine.install("puppet.exe", rename=HALTMERE))
    wine.spawn(deaf, "await", "never")
    wait_for(lambda: owner.ok(Command.HALTMERE_ACTIVE) == b"\1", "the stand-in to run")
    assert owner.status(Command.STOP_HALTMERE) == Status.ERROR
    assert "did not exit within 4 s" in helper.log()
    assert owner.ok(Command.HALTMERE_ACTIVE) == b"\1"


def test_pings_get_past_a_tunnel_and_leave_no_route(helper, world):
    server = "203.0.113.7"
    world.add_name("vpn.example", server)
    with world.internet.entered():
        world.keep(socket.create_server((server, 443)))
    client = helper.claim()

    def answers(host, port=0, gateway=""):
        reply = client.call(Command.PING_HOST, field(host, 256) + struct.pack("<H", port) + field(gateway, 256))
        if reply.status == Status.OK:
            milliseconds, loss = struct.unpack("<ff", reply.payload)
            assert milliseconds >= 0 and loss == 0
        return reply.status == Status.OK

    assert answers("vpn.example") and answers("vpn.example", 443)
    assert not answers(server, 444) and not answers("unknown.example") and not answers("")

    world.client.link("wintun", world.add_host("vpn"), "tunnel0")
    world.client.ip("address add 10.8.0.2/24 dev wintun", "route replace default dev wintun")
    routes = world.client.ip("route show")
    assert not answers(server)
    assert answers(server, gateway=ROUTER_IPV4) and answers(server, 443, ROUTER_IPV4)
    assert not answers(server, 443)
    assert world.client.ip("route show") == routes
    assert helper.log().count("no physical default-route interface; using legacy gateway path") == 1

    world.client.ip(f"route add {server} via {ROUTER_IPV4}")
    assert answers(server, gateway=ROUTER_IPV4)
    assert server in world.client.ip("route show")
