"""DNS and proxy settings: applied, taken back, and recovered after the service has been killed."""

import json

import pytest

from rig.dns_settings import OLD_DNS, TUN_DNS, USERS_DNS, VPN_DNS, Adapter, stop_dns_client, vpn_dns_server
from rig.helper_pipe import Command, Kind
from rig.peers import CIPHERS, PASSWORD
from rig.vpn_servers import XrayServer
from rig.world import CLIENT_IPV4, ROUTER_IPV4


@pytest.fixture
def adapter(world):
    vpn_dns_server(world)
    return Adapter(world.wine)


def test_the_dns_kind_applies_and_reverts_its_servers(computer, adapter):
    computer.connect(Kind.DNS, [f"dhcp-option DNS {VPN_DNS}", ";lumrel bypass dns_only cdn.example"])
    assert computer.listeners() == {} and computer.ask(Command.GET_TRANSFERRED) == bytes(16)

    computer.ask(Command.SET_DNS)
    assert "No adapter took the DNS servers" in computer.service.log()
    assert not (computer.folder / OLD_DNS).exists()

    adapter.set_servers(USERS_DNS)
    computer.ask(Command.SET_DNS)
    computer.ask(Command.SET_DNS)
    assert adapter.servers() == VPN_DNS and ROUTER_IPV4 in computer.split_dns()
    computer.ask(Command.REVERT_DNS)
    assert adapter.servers() == USERS_DNS
    computer.disconnect()


def test_servers_of_which_the_dns_client_cannot_be_told_are_taken_back(computer, adapter):
    adapter.set_servers(USERS_DNS)
    stop_dns_client(computer.wine)
    computer.connect(Kind.DNS, [f"dhcp-option DNS {VPN_DNS}"])
    computer.ask(Command.SET_DNS)
    assert "Could not tell the DNS client about the servers of adapter" in computer.service.log()
    assert "No adapter took the DNS servers" in computer.service.log()
    assert adapter.servers() == USERS_DNS and not (computer.folder / OLD_DNS).exists()
    computer.disconnect()


def test_the_next_claim_undoes_what_a_killed_service_left(computer, adapter):
    adapter.set_servers(USERS_DNS)
    computer.connect(Kind.SHADOWSOCKS, ["remote 203.0.113.20:8388", f";lumrel dns {VPN_DNS}", ";lumrel setproxy",
                                        ";lumrel bypass dns_only cdn.example"], credentials=(CIPHERS[0], PASSWORD))
    computer.ask(Command.SET_DNS)
    assert adapter.servers() == VPN_DNS

    computer.service.kill()
    computer.start_service()
    assert adapter.servers() == USERS_DNS
    computer.assert_nothing_is_left()


def test_the_next_claim_ends_an_orphaned_tun_mode(world, computer, adapter):
    computer.connect(Kind.XRAY, [";lumrel settunproxy", json.dumps(XrayServer(world).configuration)])
    adapter.set_servers(f"{TUN_DNS},{USERS_DNS}")

    computer.service.kill()
    computer.start_service()
    assert "Found orphaned network state" in computer.service.log()
    assert adapter.servers() == USERS_DNS
    computer.assert_nothing_is_left()


def test_sharing_opens_the_firewall_to_the_local_network_until_it_ends(computer):
    shared = ["remote 203.0.113.20:8388", ";lumrel allowext", f";lumrel accept {CLIENT_IPV4}"]
    computer.connect(Kind.SHADOWSOCKS, shared, credentials=(CIPHERS[0], PASSWORD))
    drovel = computer.wine.windows_path(computer.wine.program_folder / "com.zembric.drovel.exe")
    rules = computer.engines.firewall_rules()
    assert sorted((rule["protocol"], rule.get("localport")) for rule in rules) == [("TCP", "16005"), ("UDP", None)]
    assert all(rule["program"] == drovel and rule["remoteip"] == "localsubnet" and rule["dir"] == "in" for rule in rules)
    assert (computer.folder / "firewall.restore").exists()

    computer.service.kill()
    computer.start_service()
    assert "Closing the firewall to the proxy that an earlier run shared" in computer.service.log()
    computer.assert_nothing_is_left()

    computer.connect(Kind.SHADOWSOCKS, shared[:1], credentials=(CIPHERS[0], PASSWORD))
    assert computer.engines.firewall_rules() == []
    computer.disconnect()


def _claim_after_a_crash(computer):
    computer.service.kill()
    computer.start_service()


def _connect_unshared(computer):
    computer.connect(Kind.SHADOWSOCKS, ["remote 203.0.113.20:8388"], credentials=(CIPHERS[0], PASSWORD))
    computer.ask(Command.STOP_CONFIG)


@pytest.mark.parametrize("next_run", [_claim_after_a_crash, _connect_unshared])
def test_the_firewall_record_outlives_rules_that_netsh_could_not_remove(computer, next_run):
    """netsh fails with the exit code of "no rule matches" while the firewall's service does not run."""
    shared = ["remote 203.0.113.20:8388", ";lumrel allowext", f";lumrel accept {CLIENT_IPV4}"]
    computer.connect(Kind.SHADOWSOCKS, shared, credentials=(CIPHERS[0], PASSWORD))
    computer.engines.stop_firewall()
    computer.ask(Command.STOP_CONFIG)
    assert len(computer.engines.firewall_rules()) == 2
    assert (computer.folder / "firewall.restore").exists()
    assert "Could not tell whether the firewall rules for sharing are gone" in computer.service.log()

    computer.engines.start_firewall()
    next_run(computer)
    assert "Closing the firewall to the proxy that an earlier run shared" in computer.service.log()
    computer.assert_nothing_is_left()


def test_an_administrators_winhttp_proxy_is_left_alone(computer):
    computer.wine.run("netsh", "winhttp", "set", "proxy", "office.example:3128", "<local>", check=True)
    computer.connect(Kind.SHADOWSOCKS, ["remote 203.0.113.20:8388", ";lumrel setproxy"], credentials=(CIPHERS[0], PASSWORD))
    computer.ask(Command.STOP_CONFIG)
    assert computer.engines.winhttp_proxy() == "office.example:3128"
