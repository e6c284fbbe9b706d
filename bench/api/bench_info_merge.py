"""Reading and merging an INFO reply takes time in proportion to its servers."""

import json

from rig import api_catalog, built
from rig.api_server import envelope

ROUNDS = 9


def write_reply(path, numbers):
    connections = [api_catalog.shadowsocks("vpn.example", 8388, "aes-256-gcm", "secret", id=f"c{number}",
                                           global_properties=["forchina"]) for number in range(3)]
    servers = [api_catalog.server(f"s{number}", *connections, group=f"g{number % 20}") for number in numbers]
    path.write_text(json.dumps(envelope("info", info=servers).body))
    return path


def seconds_for(world, count):
    """The second reply drops a tenth of the servers, adds as many and updates the rest."""
    first = write_reply(world.folder / "first.json", range(count))
    second = write_reply(world.folder / "second.json", reversed(range(count // 10, count + count // 10)))
    return min(float(world.client.run(built("info_merge", "native"), first, second).stdout) for _ in range(ROUNDS))


def bench_ten_times_the_servers(world):
    few, many = seconds_for(world, 500), seconds_for(world, 5000)
    print(f"\n500 servers: {few * 1000:.1f} ms, 5,000 servers: {many * 1000:.1f} ms, ratio {many / few:.1f}")
    assert many <= 12 * few
