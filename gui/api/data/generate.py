"""Writes the C++ file behind built_in_data.h: generate.py GEOIP_FILE HOSTS_FILE OUTPUT"""

import ipaddress
import json
import sys
from pathlib import Path


def entries(path):
    return [line for line in path.read_text().splitlines() if line and not line.startswith("#")]


def chinese_blocks(geoip):
    """Each entry is "first,last,country", the addresses as numbers."""
    ranges = (entry.split(",")[:2] for entry in entries(geoip) if entry.endswith(",CN"))
    return ipaddress.collapse_addresses(
        block for ends in ranges
        for block in ipaddress.summarize_address_range(*(ipaddress.IPv4Address(int(end)) for end in ends)))


def templates(geoip, hosts):
    rules = [entry.split() for entry in entries(hosts)] + [("blist", str(block)) for block in chinese_blocks(geoip)]
    return json.dumps({"forchina": [{"hidden": "none", "key": key, "value": value} for key, value in rules]},
                      separators=(",", ":"))


def definition(name, text):
    return f'constinit const std::string_view {name} = R"text({text})text"sv;\n'


def main(geoip, hosts, output):
    output.write_text('#include "gui/api/data/built_in_data.h"\n'
                      "using namespace std::string_view_literals;\n"
                      + definition("kBuiltInTemplates", templates(geoip, hosts)))


if __name__ == "__main__":
    main(*map(Path, sys.argv[1:]))
