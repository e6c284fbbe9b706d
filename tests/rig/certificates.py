"""A small certificate authority for the rig's TLS servers and for signing programs."""

import dataclasses
import datetime
import hashlib
import ipaddress
import ssl
import struct
import subprocess
import tempfile
from pathlib import Path

QUICK_KEY = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256"]
RSA_KEY = ["-newkey", "rsa:2048"]  # what Wine can check in a program's signature

SIGNING_CONFIGURATION = """\
[ca]
default_ca = rig
[rig]
database = index
new_certs_dir = .
rand_serial = yes
unique_subject = no
default_md = sha256
copy_extensions = copy
policy = any_name
[any_name]
commonName = supplied
"""

ROOT_STORE = r"HKLM\Software\Microsoft\SystemCertificates\Root\Certificates"
ENCODED_CERTIFICATE_PROPERTY = 32


@dataclasses.dataclass(frozen=True)
class Identity:
    """PEM files: a certificate, its key, and both in one."""

    certificate: Path
    key: Path
    combined: Path

    def server_context(self):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.combined)
        return context


class Authority:
    """Keeps its files below `folder`, such as world.folder. `certificate` is the PEM file that peers must trust."""

    def __init__(self, folder, name="Velquin Test CA"):
        self.folder = Path(tempfile.mkdtemp(prefix="authority-", dir=folder))
        self.folder.chmod(0o755)
        self.certificate = self.folder / "ca.crt"
        self._issued = 0
        (self.folder / "index").touch()
        (self.folder / "ca.conf").write_text(SIGNING_CONFIGURATION)
        self._openssl("req", "-x509", *RSA_KEY, "-nodes", "-keyout", "ca.key", "-out", "ca.crt", "-days", "30",
                      "-subj", f"/CN={name}", "-addext", "keyUsage=critical,keyCertSign,cRLSign")

    def server(self, *names, expired=False):
        """For these host names and addresses. Give another name than the server's for a wrong-name test."""
        alternatives = ",".join(f"{'IP' if _is_address(name) else 'DNS'}:{name}" for name in names)
        return self._issue(names[0], QUICK_KEY, "serverAuth", f"subjectAltName={alternatives}", expired=expired)

    def client(self, name):
        return self._issue(name, QUICK_KEY, "clientAuth")

    def code_signing(self, name="Velquin Test Publisher"):
        """For osslsigncode."""
        return self._issue(name, RSA_KEY, "codeSigning")

    def client_context(self):
        return ssl.create_default_context(cafile=self.certificate)

    def trust_in(self, wine):
        """Adds the authority to the ROOT store of Windows."""
        encoded = ssl.PEM_cert_to_DER_cert(self.certificate.read_text())
        blob = struct.pack("<III", ENCODED_CERTIFICATE_PROPERTY, 1, len(encoded)) + encoded
        key = f"{ROOT_STORE}\\{hashlib.sha1(encoded).hexdigest().upper()}"
        wine.run("reg", "add", key, "/v", "Blob", "/t", "REG_BINARY", "/d", blob.hex(), "/f", check=True)

    def _issue(self, name, key_options, purpose, *extensions, expired=False):
        self._issued += 1
        request, *files = (self.folder / f"{self._issued}.{suffix}" for suffix in ("csr", "crt", "key", "pem"))
        identity = Identity(*files)
        extensions = ["keyUsage=critical,digitalSignature", f"extendedKeyUsage={purpose}", *extensions]
        self._openssl("req", "-new", *key_options, "-nodes", "-keyout", identity.key, "-out", request,
                      "-subj", f"/CN={name}", *(word for text in extensions for word in ("-addext", text)))
        self._openssl("ca", "-batch", "-notext", "-config", "ca.conf", "-cert", "ca.crt", "-keyfile", "ca.key",
                      "-in", request, "-out", identity.certificate,
                      "-startdate", _in_days(-2), "-enddate", _in_days(-1 if expired else 29))
        identity.combined.write_text(identity.certificate.read_text() + identity.key.read_text())
        identity.key.chmod(0o644)  # some peers give up root before they read it
        return identity

    def _openssl(self, *arguments):
        result = subprocess.run(["openssl", *arguments], cwd=self.folder, capture_output=True, text=True)
        assert result.returncode == 0, result.stderr


def _is_address(name):
    try:
        return bool(ipaddress.ip_address(name))
    except ValueError:
        return False


def _in_days(days):
    return (datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(days=days)).strftime("%Y%m%d%H%M%SZ")
