"""The command line, the start and the stop, and the two control channels."""

import os
import re
import shutil
import signal
import socket
import subprocess

from rig import built, wait_for
from rig.drovel import CONTROL_PORT, PROXY_PORT, block, connect, fetch, service
from rig.servers import read_head


def test_a_bad_start_says_why_and_exits_with_1(drovel):
    good = drovel.configure(service())
    (bad := drovel.folder / "bad.conf").write_text(block("service", "x", "in = gopher"))
    missing = drovel.folder / "missing"
    for arguments, text, with_usage in [
        ([], "No configuration file provided", True),
        (["-s", "-c", good], "", True),
        (["-c", good, "-l"], "", True),
        (["-vx"], "Unrecognized argument '-vx'", True),
        (["-c", missing], "Failed to read config file", True),
        (["-c", good, "-d", missing], f"Could not change working directory to {drovel.path(missing)}", False),
        (["-c", good, "-w", missing], "does not exist or not readable for everyone", False),
        (["-c", good, "-l", missing / "log"], "ERROR: Failed to create log file", False),
        (["-d", drovel.folder, "-c", "bad.conf"], "invalid 'in' type on line 2\nERROR: Configuration parse error!",
         False),
    ]:
        result = drovel.run(*arguments)
        assert result.returncode == 1 and text in result.stderr, arguments
        assert ("Usage: drovel [-c config_file]" in result.stderr) == with_usage, arguments


def test_taken_ports_fail_the_start_only_when_nothing_is_left(drovel):
    (stale := drovel.folder / "pid").write_text("1\n")
    with socket.create_server(("127.0.0.1", PROXY_PORT)), socket.create_server(("::1", CONTROL_PORT),
                                                                               family=socket.AF_INET6):
        result = drovel.run("-c", drovel.configure(service()))
        assert result.returncode == 1 and "Couldn't create listener for service 'proxy'" in result.stderr

        with socket.create_server(("127.0.0.1", CONTROL_PORT)):
            result = drovel.run("-c", drovel.configure(), "-w", drovel.www, "-p", stale)
        assert result.returncode == 1 and "Couldn't bind internal webserver to loopback on port 16004" in result.stderr
        assert not stale.exists()

        drovel.start(service(), service(name="other", host="any", port=0),
                     service(name="off", lines=["blackhole = yes"]))
    assert "Couldn't bind internal webserver on IPv6" in drovel.log()
    assert "Service 'off' NOT listening as it's in blackhole mode" in drovel.log()
    ports = re.findall(r"Service 'other' listening on any:(\d+)", drovel.log())
    assert len(ports) == 2
    for port, address in zip(ports, ["127.0.0.1", "::1"]):
        connect(int(port), address).close()


def test_a_run_as_the_helper_service_makes_it(drovel, web):
    drovel.log_file = drovel.log_file.with_name("журнал.log")
    (pid_file := drovel.folder / "pid").write_text("123456789012345\n")
    drovel.start(service(), options=["-vvv", "-t", "-a", "-p", pid_file])
    pid = re.search(r"drovel started with pid (\d+) verbosity LOG_VERBOSE\n", drovel.log())[1]
    assert b"<li>up: 0</li>\n<li>down: 0</li>" in drovel.control("/io", address="::1")[1]

    assert len(fetch(web.name, path="/bytes/5000")) == 5000
    drovel.wait_until_idle()
    up, down = re.search(rb"up: (\d+).*down: (\d+)", drovel.control("/io")[1], re.DOTALL).groups()
    assert int(up) == 30 and 5000 < int(down) < 5100
    lingering = connect()
    drovel.wait_for_log("Created session [2]")
    with connect(CONTROL_PORT) as control:
        control.sendall(b"GET /term HTTP/1.1\r\nhost: drovel\r\n\r\n")
        assert read_head(control)[0] == "HTTP/1.1 200 OK"
    drovel.process.wait(60)
    drovel.stop()
    lingering.close()

    assert pid_file.read_text() == f"{pid}\n"
    lines = drovel.log_file.read_bytes().decode()
    for line in [r"\[Debug\] \[1\] \(s=1 d=0\) Client connected to service 'proxy' from 127.0.0.1:\d+",
                 r"\[1\] \(s=1 d=0\) Accessing 'www.example:80': directly \(matched rule 'default'\)",
                 r"\[Debug\] \[1\] \(s=1 d=0\) Connected to remote endpoint 203.0.113.10:80 service 'proxy' \(direct\)",
                 rf"\[Debug\] \[1\] \(s=0 d=0\) Session deleted after \d+ ms, sent 30 bytes, "
                 rf"received {int(down)} bytes \[active sessions: 0\]",
                 r"\[Debug\] \[2\] \(s=0 d=0\) Session deleted .*",
                 rf"\[req handled: 2\] \[max concurrent reqs: 1\] \[tx: 30 bytes\] \[rx: {int(down)} bytes\] "
                 r"\[dns lookups: 2\] \[dns cached results: 1\] .* \[tls handshakes failed: 0\]"]:
        assert re.search(rf"^\d+\.\d{{6}} {line}\r$", lines, re.MULTILINE), line


def test_an_interrupt_stops_it_in_good_order(drovel):
    drovel.start(service())
    drovel.process.send_signal(signal.SIGINT)
    assert drovel.process.wait(60) == 0
    assert "termination signal received, terminating\ndrovel shutting down" in drovel.log()


def test_the_control_port_serves_its_folder_and_nothing_else(drovel):
    (drovel.www / "proxy.PAC").write_text("function FindProxyForURL() {}")
    (drovel.www / "empty").touch()
    (drovel.folder / "www-private").mkdir()
    (drovel.folder / "www-private/secret.txt").write_text("secret")
    drovel.start()

    head, body = drovel.control("/proxy.PAC")
    assert body == b"function FindProxyForURL() {}"
    assert head[1:7] == ["Content-Type: application/x-ns-proxy-autoconfig", "Content-Length: 29",
                         "Cache-Control: no-cache, no-store, must-revalidate", "Pragma: no-cache", "Expires: 0",
                         'Content-Disposition: attachment; filename="proxy.PAC"']
    assert "Content-Type: application/misc" in drovel.control("/empty")[0]
    assert b"drovel web interface" in drovel.control("/")[1]
    for path in ["/missing", "/../www-private/secret.txt", "/..\\drovel.conf", "/..", "/NUL"]:
        assert drovel.control(path)[0][0] == "HTTP/1.1 404 Not Found", path

    for headers in [["Host: evil.example:16004"], *(["Host: 127.0.0.1:16004", f"{name}: x"]
                                                    for name in ("Origin", "Referer", "Sec-Fetch-Site"))]:
        assert drovel.control("/term", *headers)[0][0] == "HTTP/1.1 403 Forbidden"
    assert "termination signal" not in drovel.log()


def test_no_link_in_the_folder_is_followed(drovel):
    (drovel.www / "proxy.pac").write_text("pac")
    (outside := drovel.folder / "outside").mkdir()
    (outside / "secret.txt").write_text("secret")
    (drovel.www / "secret.txt").symlink_to(outside / "secret.txt")
    (drovel.www / "inside.pac").symlink_to(drovel.www / "proxy.pac")
    (drovel.www / "linked").symlink_to(outside, target_is_directory=True)
    os.link(outside / "secret.txt", drovel.www / "second-name.txt")
    drovel.start()

    assert drovel.control("/proxy.pac")[1] == b"pac"
    # Wine shows a Unix link as the file that it leads to, so only a link out of the folder shows there.
    links = ["/secret.txt", "/linked/secret.txt", "/second-name.txt"] + ([] if drovel.is_windows else ["/inside.pac"])
    for path in links:
        head, body = drovel.control(path)
        assert head[0] == "HTTP/1.1 404 Not Found" and b"secret" not in body, path


def test_a_folder_named_from_the_working_folder_is_served_until_that_is_gone(drovel):
    (www := drovel.folder / "work/www").mkdir(parents=True)
    (www / "proxy.pac").write_text("pac")
    drovel.start(options=("-w", "www"), cwd=www.parent)
    assert drovel.control("/proxy.pac")[1] == b"pac"

    shutil.rmtree(www.parent)
    assert drovel.control("/proxy.pac")[0][0] == "HTTP/1.1 404 Not Found"


def test_the_control_pages_answer_the_helper_and_the_files_this_computer(drovel):
    (drovel.www / "proxy.pac").write_text("function FindProxyForURL() {}")
    drovel.start()
    helper, this_computer, foreign = (
        ["host: drovel", "Host: DROVEL"],
        ["Host: 127.0.0.1:16004", "Host: [::1]:16004", "Host: localhost", "Host: drovel:16004"],
        [None, "Host: evil.example:16004", "Host: drovel.evil.example", "Host: localhost:80", "Host: [::1]evil",
         "Host: ::1", "Host: 192.0.2.1:16004", "Host:"])

    def status(path, host, *more):
        return drovel.control(path, *([host] if host else []), "Accept: */*", *more)[0][0].split(" ", 1)[1]

    for host in this_computer + helper:
        assert status("/proxy.pac", host) == "200 OK", host
    for host in foreign:
        assert status("/proxy.pac", host) == status("/", host) == status("/missing", host) == "403 Forbidden", host
    for page in ["/io", "/reqs", "/term"]:
        for host in this_computer + foreign:
            assert status(page, host) == "403 Forbidden", (page, host)
        for more in [["Host: drovel"], ["Origin: null"], ["Referer: http://drovel/"], ["Sec-Fetch-Site: none"]]:
            assert status(page, "host: drovel", *more) == "403 Forbidden", (page, more)
    assert status("http://drovel/io", "host: drovel") == "403 Forbidden"
    assert "termination signal" not in drovel.log()
    for page in ["/io", "/reqs"]:
        assert status(page, "Host: DROVEL") == "200 OK"


def test_commands_on_standard_input(world, drovel, web):
    command = [drovel.program, "-s", "-l", drovel.log_file]
    host, parent = (world.wine, [built("pipe_parent.exe")]) if drovel.is_windows else (world.client, [])

    def start():
        process = host.spawn(*parent, *command, stdin=subprocess.PIPE, bufsize=0)
        process.stdin.write(service().replace("\n", "\n\n").encode() + b"\n")
        return process

    process = start()
    for line, reply in [("traffic_received", "0"), ("QUIT", "invalid command"),
                        ("traffic_log maybe", "invalid parameter"),
                        (" set_log_level  log_yap ", "ok"), ("run", "ok"), ("traffic_log ON", "ok")]:
        process.stdin.write(f"{line}\r\n".encode())
        process.wait_for_output(f"RESPONSE {line.strip()} {reply}\n")
    assert fetch(web.name)
    wait_for(lambda: re.search(r"RESPONSE traffic_stats recv=[1-9]\d* sent=20\n", process.output()), "a traffic line")
    assert "Server wrote" in drovel.log()
    process.stdin.write(b"quit\n")
    assert process.wait(60) == 0

    abandoned = start()
    abandoned.stdin.close()
    assert abandoned.wait(60) == 0
