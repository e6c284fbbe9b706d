"""The user's proxy settings as the stand-in wininet.dll keeps them."""

import dataclasses

from . import registry

DIRECT, PROXY, AUTO_PROXY_URL, AUTO_DETECT = 1, 2, 4, 8

SETTINGS_KEY = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings"
CONTROL_KEY = r"HKEY_CURRENT_USER\Software\Stand-ins\WinINet"

# Unlike WINEDLLOVERRIDES, this also holds for programs that the service starts with a fresh environment.
OVERRIDES_KEY = r"HKEY_CURRENT_USER\Software\Wine\DllOverrides"

VALUE_NAMES = {"server": "ProxyServer", "bypass": "ProxyOverride", "autoconfig_url": "AutoConfigURL",
               "autodiscovery_flags": "AutoDiscoveryFlags", "flags": "ConnectionFlags"}


@dataclasses.dataclass(frozen=True)
class ProxySettings:
    server: str = ""
    flags: int = DIRECT
    autodiscovery_flags: int = 0
    bypass: str = ""
    autoconfig_url: str = ""


class SystemProxy:
    """Puts the stand-in beside the programs of `folder`, by default the program folder."""

    def __init__(self, wine, folder=None):
        self._wine = wine
        wine.install("wininet.dll", folder=folder)
        registry.write(wine, {OVERRIDES_KEY: {"wininet": "native,builtin"}, SETTINGS_KEY: {}, CONTROL_KEY: {}})

    def read(self):
        values = registry.read(self._wine, SETTINGS_KEY)
        return ProxySettings(**{field: values[name] for field, name in VALUE_NAMES.items() if name in values})

    def write(self, settings):
        """Changes the settings as another program would."""
        values = {name: getattr(settings, field) for field, name in VALUE_NAMES.items()}
        registry.write(self._wine, {SETTINGS_KEY: {**values, "ProxyEnable": int(bool(settings.flags & PROXY))}})

    def order_faults(self, refuse_reads=(), refuse_writes=(), lose_bypass_writes=()):
        """Each argument lists the coming calls, counted from 0, that have this fault."""
        faults = {"RefuseReads": refuse_reads, "RefuseWrites": refuse_writes, "LoseBypassWrites": lose_bypass_writes}
        masks = {name: sum(1 << call for call in calls) for name, calls in faults.items()}
        registry.write(self._wine, {CONTROL_KEY: masks})

    def writes(self):
        """How often programs have written the settings."""
        return registry.read(self._wine, CONTROL_KEY).get("Writes", 0)

    def announcements(self):
        """How often programs have told WinINet to refresh or that the settings changed."""
        return registry.read(self._wine, CONTROL_KEY).get("Announcements", 0)
