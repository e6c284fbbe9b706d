"""A Wine prefix's settings files, read and written from outside while the product is not running."""

import base64
import functools
import hashlib
import json
import os
import subprocess

from .paths import built

ENCRYPTED_MARK = "encrypted:"


class SettingsFiles:
    def __init__(self, wine):
        self._wine = wine
        self.folder = wine.app_data / "lumrel/Morvane"

    def drive(self, *words, check=True):
        """Runs a command of tests/system/settings/settings_driver.cpp."""
        return self._wine.run(built("settings_driver.exe"), *words, check=check)

    def values(self):
        return self.read_plain("user_defaults.json", {})

    def set_values(self, **values):
        """Changes settings by their stored keys, after the first-start steps that would reset some of them."""
        if not self.values():
            self.drive("start")
        self.write_plain("user_defaults.json", {**self.values(), **values})

    def providers(self):
        """The accounts' entries, with their refresh tokens decrypted."""
        entries = self.read_plain("provider_configuration.json", {}).get("providers", [])
        for entry in entries:
            if entry["refreshToken"].startswith(ENCRYPTED_MARK):
                sealed = base64.b64decode(entry["refreshToken"].removeprefix(ENCRYPTED_MARK))
                entry["refreshToken"] = self.decrypt(sealed).decode()
        return entries

    def credentials(self):
        return self.read_encrypted("accounts.json", [])

    def configuration(self, index=0):
        """What the product has stored for an account: its servers, alerts and so on."""
        return self.read_encrypted(self.providers()[index]["filename"], {})

    def add_account(self, url, username, refresh_token, *, password=None, configuration=None, **members):
        """Makes an account look signed in. `members` overrides those of its entry, such as branded=True."""
        entries = self.providers()
        entry = {"URL": url, "name": f"{username}@{url}", "username": username, "refreshToken": refresh_token,
                 "identification": f"account-{len(entries)}", "active": True, "branded": False,
                 "filename": f"account-{len(entries)}.json", **members}
        self.write_plain("provider_configuration.json", {"providers": [*entries, entry]})
        self.write_encrypted(entry["filename"], configuration or {})
        if password is not None:
            remembered = {"username": username, "password": password, "url": entry["identification"]}
            self.write_encrypted("accounts.json", [*self.credentials(), remembered])
        return entry

    def read_plain(self, name, default=None):
        path = self.folder / name
        return json.loads(path.read_bytes()) if path.exists() else default

    def read_encrypted(self, name, default=None):
        path = self.folder / name
        return json.loads(self.decrypt(path.read_bytes())) if path.exists() and path.stat().st_size else default

    def write_plain(self, name, document):
        self._write(name, json.dumps(document).encode())

    def write_encrypted(self, name, document):
        vector = os.urandom(16)
        self._write(name, vector + self._cipher("-e", vector, json.dumps(document).encode()))

    def decrypt(self, contents):
        return self._cipher("-d", contents[:16], contents[16:])

    @functools.cached_property
    def key(self):
        """The master password is made now when the prefix has none yet."""
        password = self.drive("master-password").stdout.strip()
        return hashlib.pbkdf2_hmac("sha1", password.encode(), b"Qorvik brim kelp", 32, 16)

    def _write(self, name, contents):
        self.folder.mkdir(parents=True, exist_ok=True)
        (self.folder / name).write_bytes(contents)

    def _cipher(self, direction, vector, data):
        command = ["openssl", "enc", direction, "-aes-128-cbc", "-K", self.key.hex(), "-iv", vector.hex()]
        return subprocess.run(command, input=data, capture_output=True, check=True).stdout
