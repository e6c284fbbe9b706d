"""The signed package, installed by Windows Installer, as a new user meets it."""

import re
import shutil
import zipfile

import pytest

from devtool import package
from devtool.shell import Failure
from rig import built, registry, wait_for
from rig.dns_settings import (TUN_DNS, USERS_DNS, VPN_DNS, Adapter, install_dns_client, old_dns_records, split_dns,
                              vpn_dns_server)
from rig.engines import Engines
from rig.ip_helper import install_ip_helper
from rig.product import ADVANCED, Product
from rig.system_proxy import SystemProxy
from rig.trace_window import TITLE as TRACE, choose_file, start_trace, trace_file
from rig.world import CLIENT_IPV4

INSTALLED_PROGRAMS = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall"

# Wine here runs no 32-bit program.
PROGRAMS = {**package.PROGRAMS, "com.zembric.twinrun.exe": built("com.zembric.twinrun.exe")}


def stand_ins_as_outside_folder(world):
    """Moves what the rig would put beside the programs into a packager's folder."""
    wine = world.wine
    Engines(world)
    install_ip_helper(wine)
    wine.install("WinSparkle.dll")
    (wine.program_folder / "WinDivert130_64.sys").touch()
    return shutil.move(wine.program_folder, world.folder / "outside")


def choose(product, name):
    """The server that `name` offers, once the account is ready for it."""
    product.choose_server(next(title for title in product.servers() if name in title.lower()))
    return product.wait_until_ready()


def service_exists(wine):
    return "LumrelHelper" in wine.run("sc", "query", "LumrelHelper").stdout


def test_the_road_from_installing_to_uninstalling(world, desktop):
    wine = world.wine
    product = Product(world, desktop, install=False)
    system_proxy, adapter = SystemProxy(wine), Adapter(wine)
    install_dns_client(wine)
    users_proxy = system_proxy.read()
    adapter.set_servers(USERS_DNS)
    vpn_dns_server(world)
    publisher = product.api.authority.code_signing()
    installer = package.make_package(world.folder / "package", stand_ins_as_outside_folder(world),
                                     package.Signer(publisher.certificate, publisher.key), programs=PROGRAMS,
                                     stand_ins=True)
    wine.run("msiexec", "/i", installer, "/qn", check=True)

    product.offer(product.shadowsocks_server("amsterdam", f";lumrel dns {VPN_DNS}"), product.sirrow_server(),
                  product.xray_server(), product.openvpn_server())
    product.start().sign_in()
    for name in product.peers:
        choose(product, name).connect()
        assert product.fetch(proxy=None if name == "copenhagen" else "socks5h://127.0.0.1:16005") != CLIENT_IPV4, name
        changed = name == "amsterdam"  # the only one whose provider names a DNS server
        assert adapter.servers() == (VPN_DNS if changed else USERS_DNS) and bool(old_dns_records(wine)) == changed, name
        product.disconnect()
        assert adapter.servers() == USERS_DNS, name

    options = product.preferences(ADVANCED)
    for caption, key in (("TUN for SRW", "EnableTunModeSirrowShadowsocks"), (TRACE, "TraceConnectivity")):
        options.child(caption).click()
        wait_for(lambda: product.settings.values().get(key), key)
    options.close()
    trace = desktop.window(TRACE)
    start_trace(trace)
    choose(product, "berlin").connect()
    assert product.fetch(proxy=None) != CLIENT_IPV4
    assert TUN_DNS in split_dns(wine)
    wait_for(lambda: " sirrow TUN connected" in trace_file(product).read_text(), "the trace to note the connection")
    trace.child("Stop trace").click()
    trace.wait_for_text(" not exported yet")
    recorded = trace_file(product).read_text()
    trace.child("Export trace").click()
    choose_file(product, "Export trace", r"C:\road")
    trace.wait_for_text(r"Exported to C:\road.zip")
    with zipfile.ZipFile(wine.drive_c / "road.zip") as archive:
        assert archive.read("connectivity-trace.txt").decode() == recorded
        assert "Connected to berlin.sirrow" in archive.read("lumrel.log").decode() and archive.read("analysis.txt")

    product.preferences(ADVANCED).child("Uninstall").click()
    assert "start the Windows uninstaller" in product.answer("Uninstall Lumrel?", "OK")
    product.wait_for_exit()
    wait_for(lambda: not wine.program_folder.exists(), "the program folder to go", timeout=120)
    wait_for(lambda: not service_exists(wine), "the service to go")
    assert system_proxy.read() == users_proxy
    assert adapter.servers() == USERS_DNS and not split_dns(wine) and not old_dns_records(wine)
    assert not list(product.settings.folder.glob("*.json")) and not list(wine.drive_c.rglob("Velquin.lnk"))
    assert "Velquin" not in wine.run("reg", "query", INSTALLED_PROGRAMS, "/s").stdout
    assert registry.read(wine, r"HKEY_LOCAL_MACHINE\SOFTWARE\Zembric\Lumrel") is None
    assert not [file for file in (wine.temp / "lumrel").rglob("*") if file.is_file()]  # no engine file, nothing to undo


def test_a_package_refuses_stand_ins_and_a_bare_one_says_what_it_lacks_and_replaces_an_older_version(world, wine):
    outside = world.folder / "outside"
    outside.mkdir()
    shutil.copy(built("WinSparkle.dll"), outside)
    with pytest.raises(Failure, match="WinSparkle.dll"):
        package.make_package(world.folder / "refused", outside, programs=PROGRAMS)

    for version in ("1.0.0", package.VERSION, package.VERSION):  # a rebuilt package, too, replaces its twin
        installer = package.make_package(world.folder / version, version=version, programs=PROGRAMS)
        wine.run("msiexec", "/i", installer, "/qn", check=True)
    listed = wine.run("reg", "query", INSTALLED_PROGRAMS, "/s").stdout
    assert re.findall(r"DisplayVersion\s+REG_SZ\s+(\S+)", listed) == [package.VERSION]
    assert "RUNNING" in wine.run("sc", "query", "LumrelHelper").stdout
    assert registry.read(wine, r"HKEY_LOCAL_MACHINE\SOFTWARE\Zembric\Lumrel")["InstallDir"] == "C:\\Program Files\\Velquin\\"

    files = {*PROGRAMS, "NOTICES.txt"}
    assert {file.name for file in wine.program_folder.iterdir()} == files
    assert {file.name for file in zipfile.Path(installer.with_suffix(".zip"), "Velquin/").iterdir()} == files
    assert len(list(package.missing_outside(wine.program_folder))) == len(package.OUTSIDE)
