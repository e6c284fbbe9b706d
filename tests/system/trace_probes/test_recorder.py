"""The recorder watches a real program that talks through the real drovel."""

import re

from rig import peers
from rig.drovel import PROXY_PORT, Drovel, service
from rig.servers import echo_server


def test_a_programs_connections_become_flow_lines(world, wine, driver):
    world.add_name("www.example", "203.0.113.10")
    echo_server(world, "203.0.113.10", 7)
    upstream = peers.shadowsocks_server(world)
    drovel = Drovel(world, "windows").start(service(upstream))
    copy = world.folder / "copy.log"
    recorder = driver.start("record", drovel.log_file, copy, f"127.0.0.1:{PROXY_PORT}")
    recorder.wait_for_output("state")

    proxied = driver.start("hold", "127.0.0.1", PROXY_PORT, "CONNECT www.example:7 HTTP/1.1")
    driver.start("hold", "203.0.113.10", 7, "direct")
    recorder.wait_for_output("C\t")
    recorder.wait_for_output("outside the VPN")
    driver.stop(proxied)
    drovel.wait_for_log("Session deleted")
    lines = driver.stop(recorder)

    def only(pattern):
        found = [line for line in lines if re.fullmatch(pattern, line)]
        assert len(found) == 1, f"{pattern} in\n" + "\n".join(lines)

    through_proxy = "probe_driver tcp www.example port 7 through the system proxy"
    label = rf"drovel proxy: through the VPN .*via {upstream.address}:{upstream.port}"
    outside = r"probe_driver tcp 203\.0\.113\.10 port 7 outside the VPN \(eth0\)"
    only(rf"\+ {through_proxy}: drovel proxy.*")
    only(rf"- {through_proxy}, after [\d.]+ s: out \d+ B, in \d+ B; {label}; "
         r"drovel after \d+ ms, sent \d+ bytes, received \d+ bytes")
    only(rf"\+ {outside}")
    only(rf"= {outside}, open [\d.]+ s: counts unknown")
    assert sum(line.endswith(r"probe_driver: C:\Program Files\Velquin\probe_driver.exe") for line in lines) == 2
    assert not [line for line in lines if "com.zembric" in line]

    state = [line for line in lines if line.startswith("C\t")][-1].split("\t")
    assert state[3:7] + state[9:10] == ["tcp", "www.example", "7", "proxy", "tcp:www.example:7"]
    assert re.search(r"^\d\d:\d\d:\d\d\.\d\d\d .*Accessing 'www.example:7'", copy.read_text(), re.MULTILINE)
    drovel.stop()
