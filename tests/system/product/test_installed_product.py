"""The signed package, installed by Windows Installer, as a new user meets it."""

import shutil
import zipfile

from devtool import package
from rig import built, registry, wait_for
from rig.engines import Engines
from rig.ip_helper import install_ip_helper
from rig.product import ADVANCED, Product
from rig.system_proxy import SystemProxy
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


def service_exists(wine):
    return "LumrelHelper" in wine.run("sc", "query", "LumrelHelper").stdout


def test_the_road_from_installing_to_uninstalling(world, desktop):
    wine = world.wine
    product = Product(world, desktop, install=False)
    system_proxy = SystemProxy(wine)
    users_proxy = system_proxy.read()
    publisher = product.api.authority.code_signing()
    installer = package.make_package(world.folder / "package", stand_ins_as_outside_folder(world),
                                     package.Signer(publisher.certificate, publisher.key), programs=PROGRAMS)
    wine.run("msiexec", "/i", installer, "/qn", check=True)

    product.offer(product.shadowsocks_server(), product.sirrow_server(), product.xray_server(), product.openvpn_server())
    product.start().sign_in()
    for name in product.peers:
        product.choose_server(next(title for title in product.servers() if name in title.lower()))
        product.wait_until_ready().connect()
        assert product.fetch(proxy=None if name == "copenhagen" else "socks5h://127.0.0.1:16005") != CLIENT_IPV4, name
        product.disconnect()

    options = product.connect().preferences(ADVANCED)
    options.child("Uninstall").click()
    assert "start the Windows uninstaller" in product.answer("Uninstall Lumrel?", "OK")
    product.wait_for_exit()
    wait_for(lambda: not wine.program_folder.exists(), "the program folder to go", timeout=120)
    wait_for(lambda: not service_exists(wine), "the service to go")
    assert system_proxy.read() == users_proxy
    assert not list(product.settings.folder.glob("*.json")) and not list(wine.drive_c.rglob("Velquin.lnk"))


def test_a_bare_package_says_what_it_lacks_and_replaces_an_older_version(world, wine):
    for version in ("1.0.0", package.VERSION):
        installer = package.make_package(world.folder / version, version=version, programs=PROGRAMS)
        wine.run("msiexec", "/i", installer, "/qn", check=True)
    listed = wine.run("reg", "query", INSTALLED_PROGRAMS, "/s").stdout
    assert package.VERSION in listed and "1.0.0" not in listed
    assert "RUNNING" in wine.run("sc", "query", "LumrelHelper").stdout
    assert registry.read(wine, r"HKEY_LOCAL_MACHINE\SOFTWARE\Zembric\Lumrel")["InstallDir"] == "C:\\Program Files\\Velquin\\"

    files = {*PROGRAMS, "NOTICES.txt"}
    assert {file.name for file in wine.program_folder.iterdir()} == files
    assert {file.name for file in zipfile.Path(installer.with_suffix(".zip"), "Velquin/").iterdir()} == files
    assert len(list(package.missing_outside(wine.program_folder))) == len(package.OUTSIDE)
