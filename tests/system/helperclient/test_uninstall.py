"""Both roads of the uninstallation, up to the start of msiexec.exe or PowerShell."""

import base64

from rig import registry, wait_for

PRODUCT = "{12345678-9ABC-DEF0-1234-56789ABCDEF0}"
PACKED = "87654321CBA90FED21436587A9CBED0F"
SOFTWARE = r"HKEY_LOCAL_MACHINE\Software"
CURRENT_VERSION = r"Microsoft\Windows\CurrentVersion"
FOLDER = r"C:\Program Files\Velquin"
PACKAGE = r"C:\windows\Installer" + 3 * ("\\" + 90 * "x") + ".msi"  # longer than MAX_PATH
MSIEXEC, POWERSHELL = "msiexec.exe", "WindowsPowerShell/v1.0/powershell.exe"


def uninstall_entry(location, name=PRODUCT, view="", windows_installer=1):
    return {rf"{SOFTWARE}{view}\{CURRENT_VERSION}\Uninstall\{name}": {
        "InstallLocation": location, "WindowsInstaller": windows_installer, "DisplayName": "Velquin VPN"}}


def replace_system_program(wine, name):
    """Returns the file in which the program's arguments will appear."""
    program = wine.drive_c / "windows/system32" / name
    program.unlink(missing_ok=True)
    wine.install("argument_recorder.exe", folder=program.parent, rename=program.name)
    registry.write(wine, {r"HKEY_CURRENT_USER\Software\Wine\DllOverrides": {program.name: "native"}})
    return program.with_name(program.name + ".arguments")


def recorded(arguments):
    wait_for(arguments.exists, arguments.name)
    return arguments.read_text().splitlines()


def run_cleanup(wine, client, folder):
    (folder / "lumrelhelper.exe").touch()
    arguments = replace_system_program(wine, POWERSHELL)
    assert client.ask("cleanup") == "0"
    *options, encoded = recorded(arguments)
    assert " ".join(options) == "-NoProfile -NonInteractive -ExecutionPolicy Bypass -WindowStyle Hidden -EncodedCommand"
    return base64.b64decode(encoded).decode("utf-16-le")


def test_the_windows_installer_removes_the_product_that_it_knows(wine, start_client):
    client = start_client()
    registry.write(wine, {**uninstall_entry(FOLDER, name="Velquin"), **uninstall_entry(FOLDER, windows_installer=0),
                          **uninstall_entry(FOLDER + "2", name=PRODUCT.replace("1", "0"))})
    assert client.ask("installation") == f"{FOLDER}|||"
    assert client.ask("start_uninstaller") == "0"
    client.wait_for_log(f"No uninstall entry for {FOLDER}")

    registry.write(wine, uninstall_entry(FOLDER.upper() + "\\", view=r"\Wow6432Node"))
    without_package = f"{FOLDER}|{PRODUCT}|Velquin VPN|"
    assert client.ask("installation") == without_package
    client.wait_for_log(f"No cached installer registered for {PRODUCT}: error code 1605")

    registry.write(wine, {
        rf"{SOFTWARE}\Classes\Installer\Products\{PACKED}": {},
        rf"{SOFTWARE}\{CURRENT_VERSION}\Installer\UserData\S-1-5-18\Products\{PACKED}\InstallProperties":
            {"LocalPackage": PACKAGE}})
    assert client.ask("installation") == without_package
    client.wait_for_log(f"The cached installer of {PRODUCT} is missing: {PACKAGE}")

    wine.unix_path(PACKAGE).parent.mkdir(parents=True)
    wine.unix_path(PACKAGE).touch()
    assert client.ask("installation") == without_package + PACKAGE

    arguments = replace_system_program(wine, MSIEXEC)
    assert client.ask("start_uninstaller") == "1"
    assert recorded(arguments) == ["/x", PRODUCT]


def test_the_cleanup_script_names_everything_that_belongs_to_the_installation(wine, start_client):
    folder = wine.drive_c / "Apps/It's Zoë’s"
    quoted = r"C:\Apps\It''s Zoë’’s"
    registry.write(wine, uninstall_entry(wine.windows_path(folder)))
    client = start_client(folder=folder)
    script = run_cleanup(wine, client, folder)

    menu = r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs\Velquin"
    in_order = [
        f"$ErrorActionPreference = 'SilentlyContinue'\nWait-Process -Id {client.ask('process_id')} -Timeout 120\n",
        rf"& '{quoted}\lumrelhelper.exe' stop",
        rf"& '{quoted}\lumrelhelper.exe' delete",
        f"  Remove-Item -LiteralPath '{quoted}' -Recurse -Force\n",
        rf"Remove-Item -LiteralPath '{menu}\Velquin.lnk' -Force",
        r"Remove-Item -LiteralPath 'C:\users\Public\Desktop\Velquin.lnk' -Force",
        rf".InstallDir -eq '{quoted}\') {{",
        r"Remove-Item -LiteralPath 'Registry::HKEY_USERS\S-1-5-21-0-0-0-1000\Software\Zembric LLC\Velquin' -Recurse",
        f"$product = '{PRODUCT}'\n$packed = '{PACKED}'\n",
        rf"""Remove-Value "$installer\Folders" '{quoted}\'""",
        rf"""Remove-Value "$installer\Folders" '{menu}\'""",
        f"some of its files in {quoted} are still in use. Restart the computer and delete the folder.\n\n"
        "Code V34A65', 0, 'Velquin', 0x50030)",
        "$shell.Popup('Velquin has been uninstalled.', 0, 'Velquin', 0x50040) | Out-Null\n}\n",
    ]
    for part in in_order:
        assert part in script
        script = script.split(part, 1)[1]


def test_without_a_name_or_a_product_code_the_script_touches_no_shared_place(wine, start_client):
    script = run_cleanup(wine, start_client(name=".exe"), wine.program_folder)
    assert "'Lumrel has been uninstalled.'" in script
    assert not any(word in script for word in (".lnk", "HKEY_USERS", "$packed"))


def test_a_folder_that_is_no_installation_is_never_removed(wine, start_client):
    arguments = replace_system_program(wine, POWERSHELL)
    assert start_client().ask("cleanup") == "50"  # no helper program there

    for name in ("", "windows", "Program Files", "users", "users/root", "users/root/Desktop", "users/root/Documents",
                 "users/root/Downloads", "users/root/AppData"):
        client = start_client(folder=wine.drive_c / name)
        (wine.drive_c / name / "lumrelhelper.exe").touch()
        assert client.ask("cleanup") == "50", name
    assert not arguments.exists()

    inside = wine.drive_c / "users/root/Downloads/Velquin"
    assert "Remove-Item" in run_cleanup(wine, start_client(folder=inside), inside)
