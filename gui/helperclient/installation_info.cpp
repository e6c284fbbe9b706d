#include "gui/helperclient/installation_info.h"

#include <algorithm>

#include "common/handle.h"
#include "common/program_path.h"
#include "common/registry.h"
#include "gui/helperclient/paths.h"
#include "gui/helperclient/program_names.h"
#include "gui/runtime/logger.h"

#include <msi.h>

namespace {

constexpr wchar_t kUninstallKey[] = LR"(SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall)";
constexpr wchar_t kUserVendorKey[] = LR"(Software\Zembric LLC)";
constexpr DWORD kKeyNameCapacity = 256;

bool is_hex_digit(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
}

bool is_installer_entry_of(const std::wstring& folder, HKEY entries, const wchar_t* name) {
    if (!is_product_code(name) || common::read_registry_dword(entries, name, L"WindowsInstaller") != 1u) return false;
    const std::wstring location =
        strip_trailing_separators(common::read_registry_string(entries, name, L"InstallLocation").value_or(L""));
    return !location.empty() && is_same_path(location, folder);
}

UINT query_local_package(const std::wstring& product_code, std::wstring& path) {
    DWORD length = MAX_PATH;
    const auto query = [&] {
        path.assign(length, L'\0');
        return MsiGetProductInfoW(product_code.c_str(), L"LocalPackage", path.data(), &length);
    };
    UINT error = query();
    if (error == ERROR_MORE_DATA) {
        ++length;  // the reported length leaves out the terminator
        error = query();
    }
    path.resize(std::wcslen(path.c_str()));
    return error;
}

std::wstring cached_installer_of(const std::wstring& product_code) {
    std::wstring path;
    if (const UINT error = query_local_package(product_code, path); error != ERROR_SUCCESS) {
        Logger::print(L"No cached installer registered for %s: error code %u", product_code.c_str(), error);
        return {};
    }
    if (!is_existing_file(path)) {
        Logger::print(L"The cached installer of %s is missing: %s", product_code.c_str(), path.c_str());
        return {};
    }
    Logger::print(L"Product %s, cached installer %s", product_code.c_str(), path.c_str());
    return path;
}

}  // namespace

bool InstallationInfo::find_uninstall_entry(unsigned long registry_view) {
    common::RegistryKey entries;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ | registry_view, entries.put()) != ERROR_SUCCESS) {
        return false;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[kKeyNameCapacity];
        const LSTATUS status = RegEnumKeyW(entries.get(), index, name, kKeyNameCapacity);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) return false;
        if (is_installer_entry_of(folder, entries.get(), name)) {
            product_code = name;
            display_name = common::read_registry_string(entries.get(), name, L"DisplayName").value_or(L"");
            return true;
        }
    }
}

void InstallationInfo::remove_user_keys() const {
    if (display_name.empty()) return;
    RegDeleteTreeW(HKEY_CURRENT_USER, (kUserVendorKey + (L'\\' + display_name)).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, kUserVendorKey);  // refused while other products have keys there
}

std::wstring InstallationInfo::helper_path() const {
    return folder + L'\\' + kHelperProgram;
}

InstallationInfo find_cached_installer() {
    InstallationInfo info{.folder = strip_trailing_separators(common::program_folder())};
    if (info.folder.empty()) return info;
    if (info.find_uninstall_entry(KEY_WOW64_64KEY) || info.find_uninstall_entry(KEY_WOW64_32KEY)) {
        info.cached_installer = cached_installer_of(info.product_code);
    } else {
        Logger::print(L"No uninstall entry for %s", info.folder.c_str());
    }
    return info;
}

bool is_product_code(std::wstring_view text) {
    constexpr std::wstring_view kShape = L"{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    return std::ranges::equal(text, kShape,
                              [](wchar_t c, wchar_t shape) { return shape == L'x' ? is_hex_digit(c) : c == shape; });
}

std::wstring packed_product_code(std::wstring_view product_code) {
    std::wstring digits;
    for (const wchar_t c : product_code) {
        if (is_hex_digit(c)) digits += static_cast<wchar_t>(towupper(c));
    }
    if (digits.size() != 32) return {};

    // Each of the GUID's fields is written backwards.
    auto field = digits.begin();
    for (const int length : {8, 4, 4, 2, 2, 2, 2, 2, 2, 2, 2}) {
        std::reverse(field, field + length);
        field += length;
    }
    return digits;
}
