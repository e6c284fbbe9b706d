#include "gui/helperclient/cleanup_script.h"

#include "common/format_wide.h"
#include "common/handle.h"
#include "gui/helperclient/paths.h"
#include "ipc/helper_pipe.h"

#include <sddl.h>

namespace {

// PowerShell takes the typographic single quotes for the plain one.
constexpr std::wstring_view kSingleQuotes = L"'\u2018\u2019\u201A\u201B";

// In these parts each %s stands for a text that fill() quotes.

constexpr wchar_t kRemoveFiles[] =
    LR"ps(& %s stop | Out-Null
& %s delete | Out-Null
for ($i = 0; ($i -lt 10) -and (Test-Path -LiteralPath %s); $i++) {
  Remove-Item -LiteralPath %s -Recurse -Force
  Start-Sleep -Seconds 1
}
)ps";

constexpr wchar_t kRemoveShortcut[] = L"Remove-Item -LiteralPath %s -Force\n";

constexpr wchar_t kRemoveFolderIfEmpty[] =
    L"if (-not (Get-ChildItem -LiteralPath %s -Force)) { Remove-Item -LiteralPath %s -Force }\n";

constexpr wchar_t kRemoveMachineKeys[] =
    LR"ps(function Remove-KeyIfEmpty($hive, $path) {
  $key = $hive.OpenSubKey($path)
  if ($key -eq $null) { return }
  $empty = ($key.ValueCount -eq 0) -and ($key.SubKeyCount -eq 0)
  $key.Close()
  if ($empty) { $hive.DeleteSubKey($path, $false) }
}
foreach ($software in 'SOFTWARE', 'SOFTWARE\WOW6432Node') {
  $program = "HKLM:\$software\Zembric\Lumrel"
  if ((Get-ItemProperty -LiteralPath $program).InstallDir -eq %s) {
    Remove-Item -LiteralPath $program -Recurse -Force
  }
  Remove-KeyIfEmpty ([Microsoft.Win32.Registry]::LocalMachine) "$software\Zembric"
}
)ps";

constexpr wchar_t kRemoveUserKeys[] =
    LR"ps(Remove-Item -LiteralPath %s -Recurse -Force
Remove-KeyIfEmpty ([Microsoft.Win32.Registry]::Users) %s
)ps";

constexpr wchar_t kRemoveRegistration[] =
    LR"ps($product = %s
$packed = %s
$installer = 'SOFTWARE\Microsoft\Windows\CurrentVersion\Installer'
$userData = "$installer\UserData\S-1-5-18"
function Remove-ProductValue($path, $name) {
  $parent = [Microsoft.Win32.Registry]::LocalMachine.OpenSubKey($path, $true)
  if ($parent -eq $null) { return }
  foreach ($subkey in $parent.GetSubKeyNames()) {
    $key = $parent.OpenSubKey($subkey, $true)
    if ($key -eq $null) { continue }
    $empty = $false
    if ($key.GetValueNames() -contains $name) {
      $key.DeleteValue($name, $false)
      $empty = ($key.ValueCount -eq 0) -and ($key.SubKeyCount -eq 0)
    }
    $key.Close()
    if ($empty) { $parent.DeleteSubKey($subkey, $false) }
  }
  $parent.Close()
}
function Remove-Value($path, $name) {
  $key = [Microsoft.Win32.Registry]::LocalMachine.OpenSubKey($path, $true)
  if ($key -ne $null) { $key.DeleteValue($name, $false); $key.Close() }
}
Remove-Item -LiteralPath "HKLM:\SOFTWARE\Classes\Installer\Products\$packed" -Recurse -Force
Remove-Item -LiteralPath "HKLM:\SOFTWARE\Classes\Installer\Features\$packed" -Recurse -Force
Remove-ProductValue 'SOFTWARE\Classes\Installer\UpgradeCodes' $packed
Remove-Item -LiteralPath "HKLM:\$userData\Products\$packed" -Recurse -Force
Remove-ProductValue "$userData\Components" $packed
Remove-Value "$installer\Folders" %s
foreach ($software in 'SOFTWARE', 'SOFTWARE\WOW6432Node') {
  Remove-Item -LiteralPath "HKLM:\$software\Microsoft\Windows\CurrentVersion\Uninstall\$product" -Recurse -Force
}
Remove-Item -LiteralPath "$env:SystemRoot\Installer\$product" -Recurse -Force
)ps";

constexpr wchar_t kForgetInstallerFolder[] =
    LR"ps(Remove-Value "$installer\Folders" %s
)ps";

// The popups are topmost and in the foreground, with a warning or an information icon.
constexpr wchar_t kShowOutcome[] =
    LR"ps($shell = New-Object -ComObject WScript.Shell
if (Test-Path -LiteralPath %s) {
  $shell.Popup(%s, 0, %s, 0x50030) | Out-Null
} else {
  $shell.Popup(%s, 0, %s, 0x50040) | Out-Null
}
)ps";

// The one way by which outside text gets into the script.
template <typename... Texts>
std::wstring fill(const wchar_t* part, const Texts&... texts) {
    return common::format_wide(part, powershell_quote(texts).c_str()...);
}

std::wstring current_user_sid_string() {
    auto sid = ipc::current_user_sid();
    common::LocalMemory<wchar_t*> text;
    return !sid.empty() && ConvertSidToStringSidW(sid.data(), text.put()) ? text.get() : L"";
}

std::wstring cleanup_script_main_part(const InstallationInfo& info) {
    return L"$ErrorActionPreference = 'SilentlyContinue'\n" +
           common::format_wide(L"Wait-Process -Id %lu -Timeout 120\n", GetCurrentProcessId()) +
           fill(kRemoveFiles, info.helper_path(), info.helper_path(), info.folder, info.folder);
}

std::wstring cleanup_script_shortcuts_part() {
    const std::wstring name = program_base_name();
    if (name.empty()) return {};
    const std::wstring shortcut = L'\\' + name + L".lnk";

    std::wstring part;
    if (const std::wstring menu = start_menu_folder(); !menu.empty()) {
        part += fill(kRemoveShortcut, menu + shortcut) + fill(kRemoveFolderIfEmpty, menu, menu);
    }
    if (const std::wstring desktop = public_desktop_folder(); !desktop.empty()) {
        part += fill(kRemoveShortcut, desktop + shortcut);
    }
    return part;
}

std::wstring cleanup_script_registry_part(const InstallationInfo& info) {
    std::wstring part = fill(kRemoveMachineKeys, info.folder + L'\\');

    // The elevated script may run as another user, so this user's keys are reached by their SID.
    const std::wstring sid = current_user_sid_string();
    const std::wstring name = program_base_name();
    if (!sid.empty() && !name.empty()) {
        const std::wstring vendor_key = sid + LR"(\Software\Zembric LLC)";
        part += fill(kRemoveUserKeys, LR"(Registry::HKEY_USERS\)" + vendor_key + L'\\' + name, vendor_key);
    }
    return part;
}

std::wstring cleanup_script_installer_part(const InstallationInfo& info) {
    const std::wstring packed = packed_product_code(info.product_code);
    if (packed.empty()) return {};
    std::wstring part = fill(kRemoveRegistration, info.product_code, packed, info.folder + L'\\');
    if (const std::wstring menu = start_menu_folder(); !menu.empty()) {
        part += fill(kForgetInstallerFolder, menu + L'\\');
    }
    return part;
}

std::wstring cleanup_script_popup_part(const InstallationInfo& info) {
    std::wstring name = program_base_name();
    if (name.empty()) name = L"Lumrel";
    const std::wstring failure = name + L" could not be removed completely: some of its files in " + info.folder +
                                 L" are still in use. Restart the computer and delete the folder.\n\nCode V34A65";
    return fill(kShowOutcome, info.folder, failure, name, name + L" has been uninstalled.", name);
}

}  // namespace

std::wstring build_cleanup_script(const InstallationInfo& info) {
    return cleanup_script_main_part(info) + cleanup_script_shortcuts_part() + cleanup_script_registry_part(info) +
           cleanup_script_installer_part(info) + cleanup_script_popup_part(info);
}

std::wstring powershell_quote(std::wstring_view text) {
    std::wstring literal = L"'";
    for (const wchar_t c : text) literal.append(kSingleQuotes.find(c) == kSingleQuotes.npos ? 1 : 2, c);
    return literal + L'\'';
}
