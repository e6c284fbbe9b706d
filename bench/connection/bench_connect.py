"""What connection control and the helper service add to drovel's own start."""

import statistics

from rig import wait_for
from rig.connection_driver import ConnectionDriver
from rig.drovel import PROGRAM, PROXY_PORT
from rig.peers import shadowsocks_server
from rig.waiting import port_is_open, seconds_of

ROUNDS = 7
LIMIT_SECONDS = 1.5


def bench_dispatch_to_connected(world, wine):
    driver = ConnectionDriver(world)
    driver.add_shadowsocks("ss", shadowsocks_server(world))
    assert driver("add_template", "ss") > 5000
    assert driver("initialize")
    configuration = world.folder / "drovel.conf"

    def start_drovel():
        started.append(wine.spawn(wine.program_folder / PROGRAM, "-c", configuration))
        wait_for(lambda: port_is_open(PROXY_PORT), "drovel's port", interval=0.005)

    whole, alone, started = [], [], []
    for _ in range(ROUNDS):
        whole.append(seconds_of(lambda: driver.connect("ss")))
        configuration.write_bytes((driver.config_folder / "shadowsocks.drconf").read_bytes())
        driver.disconnect()

        alone.append(seconds_of(start_drovel))
        started.pop().stop()
        wait_for(lambda: not port_is_open(PROXY_PORT), "drovel's end")

    whole, alone = statistics.median(whole), statistics.median(alone)
    print(f"dispatch to connected: {whole:.2f} s; drovel alone: {alone:.2f} s; added: {whole - alone:.2f} s")
    assert whole - alone <= LIMIT_SECONDS
