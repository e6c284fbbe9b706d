#include "gui/settings/run_at_startup.h"

#include "common/handle.h"
#include "common/program_path.h"
#include "common/registry.h"
#include "gui/runtime/logger.h"

namespace {

constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"LUMREL";

common::RegistryKey open_run_key() {
    common::RegistryKey key;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.put());
    if (status != ERROR_SUCCESS) {
        status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, key.put(), nullptr);
    }
    if (status != ERROR_SUCCESS) {
        Logger::print(L"Failed to open the registry key for running at startup: error code %ld", status);
    }
    return key;
}

bool run_value_exists(HKEY key) {
    return RegQueryValueExW(key, kRunValue, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

void delete_run_value(HKEY key) {
    if (const LSTATUS status = RegDeleteValueW(key, kRunValue); status != ERROR_SUCCESS) {
        Logger::print(L"Failed to unregister LUMREL to run at startup: error code %ld", status);
    }
}

void write_run_value(HKEY key) {
    const std::wstring path = common::program_path();
    if (path.empty()) {
        Logger::print(L"Failed to register LUMREL to run at startup: error code %d", GetLastError());
        return;
    }
    if (path.size() >= MAX_PATH) {
        Logger::print(L"Failed to register LUMREL to run at startup: path too long");
        return;
    }
    // Without the quotes, Windows would try "C:\Program.exe" first.
    const LSTATUS status = common::write_registry_string(key, nullptr, kRunValue, L'"' + path + L'"');
    if (status != ERROR_SUCCESS) Logger::print(L"Failed to register LUMREL to run at startup: error code %ld", status);
}

}  // namespace

bool settings_get_run_at_startup() {
    const common::RegistryKey key = open_run_key();
    return key && run_value_exists(key.get());
}

void toggle_run_at_startup() {
    const common::RegistryKey key = open_run_key();
    if (!key) return;
    if (run_value_exists(key.get())) {
        delete_run_value(key.get());
    } else {
        write_run_value(key.get());
    }
}
