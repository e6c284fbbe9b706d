"""./dev package: the product as an MSI and as a ZIP, with its symbols beside them."""

import os
import re
import shutil
import tempfile
import tomllib
from dataclasses import dataclass
from pathlib import Path
from xml.sax.saxutils import quoteattr

from .build import add_verbose_option, build, prepare
from .notices import notices
from .shell import BUILD, ROOT, Failure, run, say

VERSION = re.search(r"project\(Velquin VERSION (\S+)", (ROOT / "CMakeLists.txt").read_text())[1]
OUTSIDE = tomllib.loads((ROOT / "packaging/outside.toml").read_text())
ICON = BUILD / "windows/gui/shell/resources/rendered/program.ico"
OBJCOPY = "x86_64-w64-mingw32-objcopy"
# Columns of the installer's Upgrade table, and the bit of its attributes that includes the highest version.
UPGRADE_ATTRIBUTES, UPGRADE_PROPERTY = 4, 6
VERSION_MAX_INCLUSIVE = 0x200
# Every test program and stand-in carries it (tests/standins/test_program_mark.cpp).
TEST_PROGRAM_MARK = b"VELQUIN TEST PROGRAM: never part of a release"

PROGRAMS = {
    **{name: BUILD / "windows/bin" / name
       for name in ("Velquin.exe", "lumrelhelper.exe", "mailbag.exe", "com.zembric.drovel.exe",
                    "com.zembric.faultsnap.exe", "com.zembric.haltmere.exe", "com.zembric.tunshim.exe")},
    "com.zembric.twinrun.exe": BUILD / "windows32/bin/com.zembric.twinrun.exe",
}


@dataclass
class Signer:
    certificate: Path
    key: Path
    timestamp_url: str | None = None

    def sign(self, file):
        signed = file.with_name(file.name + ".signed")
        timestamp = ["-ts", self.timestamp_url] if self.timestamp_url else []
        run(["osslsigncode", "sign", "-certs", self.certificate, "-key", self.key, "-h", "sha256", "-n", "Velquin",
             *timestamp, "-in", file, "-out", signed])
        signed.replace(file)


def add_words(words):
    parser = words.add_parser("package", help="build the programs, then make the installer, a ZIP and the programs' "
                                              "symbols in build/package")
    parser.add_argument("--outside", type=Path, metavar="FOLDER",
                        help="the outside programs and drivers that packaging/outside.toml lists; all of it is packaged")
    parser.add_argument("--certificate", type=Path, metavar="PEM", help="sign the programs with this certificate")
    parser.add_argument("--key", type=Path, metavar="PEM", help="the certificate's private key")
    parser.add_argument("--timestamp-url", metavar="URL", help="an RFC 3161 service, so that signatures outlive the certificate")
    add_verbose_option(parser)
    parser.set_defaults(action=_package)


def _package(arguments):
    if bool(arguments.certificate) != bool(arguments.key):
        raise Failure("--certificate and --key go together")
    if arguments.outside and not arguments.outside.is_dir():
        raise Failure(f"{arguments.outside} is no folder")
    # Checked before the old package is cleared away, which signing would otherwise fail after.
    for file in filter(None, (arguments.certificate, arguments.key)):
        if not file.is_file():
            raise Failure(f"{file} is no file")
    prepare("package")
    build("windows", verbose=arguments.verbose)
    build("windows32", verbose=arguments.verbose)
    signer = arguments.certificate and Signer(arguments.certificate, arguments.key, arguments.timestamp_url)
    installer = make_package(BUILD / "package", arguments.outside, signer)
    say(f"Made {installer} and {installer.with_suffix('.zip').name}, with the programs' symbols in symbols/")
    if not signer:
        say("Not signed: the helper service will serve every program of every local user")
    if missing := list(missing_outside(installer.with_name("Velquin"))):
        for line in missing:
            say(line)
        say("Velquin also names the first missing file in a message at every start")


def make_package(output, outside=None, signer=None, version=VERSION, programs=PROGRAMS, stand_ins=False):
    """Fills `output` and returns the installer's path. Only the tests pass `stand_ins`, to package theirs."""
    if outside and not stand_ins and (found := stand_ins_in(outside)):
        raise Failure(f"{', '.join(found)} in {outside}: stand-ins of the tests never enter a package")
    shutil.rmtree(output, ignore_errors=True)
    folder = output / "Velquin"
    _gather(folder, output / "symbols", programs, outside)
    if signer:
        # The helper service starts only programs that carry its own certificate. Drivers keep their signatures.
        for program in sorted(folder.glob("*.exe")):
            signer.sign(program)

    installer = output / f"Velquin-{version}.msi"
    _write_installer(installer, folder, version)
    if signer:
        signer.sign(installer)
    shutil.make_archive(str(installer.with_suffix("")), "zip", output, folder.name)
    return installer


def stand_ins_in(folder):
    return [file.name for file in sorted(folder.iterdir()) if file.is_file() and TEST_PROGRAM_MARK in file.read_bytes()]


def missing_outside(folder):
    for name, program in OUTSIDE.items():
        if missing := [file for file in program["files"] if not (folder / file).exists()]:
            yield f"Missing {name} ({', '.join(missing)}). This will not work: {program['needed_for']}"


def _gather(folder, symbols, programs, outside):
    folder.mkdir(parents=True)
    symbols.mkdir()
    for file in outside.iterdir() if outside else []:
        if not file.is_file():
            raise Failure(f"{file}: the programs lie in one folder, so only files can be packaged")
        shutil.copy(file, folder)
    for name, built in programs.items():
        debug = symbols / f"{name}.debug"
        run([OBJCOPY, "--only-keep-debug", built, debug])
        run([OBJCOPY, "--strip-all", f"--add-gnu-debuglink={debug}", built, folder / name])
    (folder / "NOTICES.txt").write_text(notices(), newline="\r\n")


def _write_installer(installer, folder, version):
    source = ROOT / "packaging/velquin.wxs"
    others = [file for file in sorted(folder.iterdir()) if f'Source="{file.name}"' not in source.read_text()]
    components = "".join(f'<Component Id="C{index}" Guid="*" Win64="yes">'
                         f'<File Id="F{index}" Source={quoteattr(file.name)} KeyPath="yes"/></Component>'
                         for index, file in enumerate(others))
    references = "".join(f'<ComponentRef Id="C{index}"/>' for index in range(len(others)))
    with tempfile.NamedTemporaryFile("w", suffix=".wxs") as files:
        files.write(f'<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">'
                    f'<Fragment><DirectoryRef Id="INSTALLDIR">{components}</DirectoryRef></Fragment>'
                    f'<Fragment><ComponentGroup Id="Files">{references}</ComponentGroup></Fragment></Wix>')
        files.flush()
        run(["wixl", "--arch", "x64", "-D", f"Version={version}", "-D", f"Icon={os.path.relpath(ICON, folder)}",
             "-o", installer, source, files.name], cwd=folder)
    _replace_the_same_version(installer)


def _replace_the_same_version(installer):
    """wixl leaves IncludeMaximum out of the Upgrade table, and a package of the version that is installed would then
    be installed beside it, as a second product in the same folder."""
    with tempfile.TemporaryDirectory() as folder:
        table = Path(folder, "Upgrade.idt")
        with open(table, "w") as output:
            run(["msiinfo", "export", installer, "Upgrade"], stdout=output)
        rows = table.read_text().splitlines()
        head, upgrades = rows[:3], [row.split("\t") for row in rows[3:]]
        for row in upgrades:
            if row[UPGRADE_PROPERTY] == "REPLACED":
                row[UPGRADE_ATTRIBUTES] = str(int(row[UPGRADE_ATTRIBUTES]) | VERSION_MAX_INCLUSIVE)
        table.write_text("\r\n".join([*head, *("\t".join(row) for row in upgrades)]) + "\r\n")
        run(["msibuild", installer, "-i", table])
