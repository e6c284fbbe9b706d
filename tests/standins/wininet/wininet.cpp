// A stand-in for WinINet's per-connection proxy options, which under Wine do not read back as they were written.
//
// As on Windows the settings live under the user's "Internet Settings" key, so all processes share them and a watch
// on that key sees them change. tests/rig/system_proxy.py reads and changes them, and orders the faults.
#include <span>
#include <string>

#include "common/handle.h"
#include "common/registry.h"

#include <shlwapi.h>

// The functions are defined here, not imported.
#undef DECLSPEC_IMPORT
#define DECLSPEC_IMPORT
#include <wininet.h>

namespace {

constexpr wchar_t kSettingsKey[] = LR"(Software\Microsoft\Windows\CurrentVersion\Internet Settings)";
constexpr wchar_t kControlKey[] = LR"(Software\Stand-ins\WinINet)";

// Makes a whole option list one step for other processes.
class SettingsLock {
public:
    SettingsLock() { WaitForSingleObject(mutex_.get(), INFINITE); }
    ~SettingsLock() { ReleaseMutex(mutex_.get()); }

private:
    common::Handle mutex_{CreateMutexW(nullptr, FALSE, L"Global\\WinINetStandIn")};
};

DWORD control(const wchar_t* name) {
    return common::read_registry_dword(HKEY_CURRENT_USER, kControlKey, name).value_or(0);
}

// A fault's value is a queue of bits, the lowest first: a set bit makes that call fail.
bool next_call_has_fault(const wchar_t* name) {
    const DWORD calls = control(name);
    if (calls != 0) common::write_registry_dword(HKEY_CURRENT_USER, kControlKey, name, calls >> 1);
    return calls & 1;
}

void count_call(const wchar_t* name) {
    common::write_registry_dword(HKEY_CURRENT_USER, kControlKey, name, control(name) + 1);
}

const wchar_t* text_value_name(DWORD option) {
    switch (option) {
        case INTERNET_PER_CONN_PROXY_SERVER: return L"ProxyServer";
        case INTERNET_PER_CONN_PROXY_BYPASS: return L"ProxyOverride";
        case INTERNET_PER_CONN_AUTOCONFIG_URL: return L"AutoConfigURL";
        default: return nullptr;
    }
}

// Windows keeps these two inside a binary value.
const wchar_t* number_value_name(DWORD option) {
    switch (option) {
        case INTERNET_PER_CONN_FLAGS:
        case INTERNET_PER_CONN_FLAGS_UI: return L"ConnectionFlags";
        case INTERNET_PER_CONN_AUTODISCOVERY_FLAGS: return L"AutoDiscoveryFlags";
        default: return nullptr;
    }
}

// Empty unless the buffer is a well-formed list for the default connection.
std::span<INTERNET_PER_CONN_OPTIONW> options_in(void* buffer, DWORD size) {
    auto* list = static_cast<INTERNET_PER_CONN_OPTION_LISTW*>(buffer);
    if (!list || size != sizeof *list || list->dwSize != sizeof *list || list->pszConnection) return {};
    const std::span options(list->pOptions, list->dwOptionCount);
    for (const auto& option : options) {
        if (!text_value_name(option.dwOption) && !number_value_name(option.dwOption)) return {};
    }
    return options;
}

void store(const INTERNET_PER_CONN_OPTIONW& option) {
    if (const wchar_t* name = text_value_name(option.dwOption)) {
        const wchar_t* text = option.Value.pszValue;
        common::write_registry_string(HKEY_CURRENT_USER, kSettingsKey, name, text ? text : L"");
        return;
    }
    const DWORD number = option.Value.dwValue;
    common::write_registry_dword(HKEY_CURRENT_USER, kSettingsKey, number_value_name(option.dwOption), number);
    if (option.dwOption == INTERNET_PER_CONN_FLAGS) {
        common::write_registry_dword(HKEY_CURRENT_USER, kSettingsKey, L"ProxyEnable", !!(number & PROXY_TYPE_PROXY));
    }
}

// The caller frees the text with GlobalFree; an empty text is a null pointer.
wchar_t* copy_for_caller(const std::wstring& text) {
    if (text.empty()) return nullptr;
    auto* copy = static_cast<wchar_t*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(wchar_t)));
    text.copy(copy, text.size());
    return copy;
}

void fetch(INTERNET_PER_CONN_OPTIONW& option) {
    if (const wchar_t* name = text_value_name(option.dwOption)) {
        const auto text = common::read_registry_string(HKEY_CURRENT_USER, kSettingsKey, name);
        option.Value.pszValue = copy_for_caller(text.value_or(L""));
        return;
    }
    const DWORD unset = option.dwOption == INTERNET_PER_CONN_AUTODISCOVERY_FLAGS ? 0 : PROXY_TYPE_DIRECT;
    option.Value.dwValue =
        common::read_registry_dword(HKEY_CURRENT_USER, kSettingsKey, number_value_name(option.dwOption))
            .value_or(unset);
}

DWORD set_options(std::span<INTERNET_PER_CONN_OPTIONW> options) {
    if (options.empty()) return ERROR_INVALID_PARAMETER;
    const SettingsLock lock;
    if (next_call_has_fault(L"RefuseWrites")) return ERROR_ACCESS_DENIED;
    const bool loses_bypass = next_call_has_fault(L"LoseBypassWrites");
    for (const auto& option : options) {
        if (!loses_bypass || option.dwOption != INTERNET_PER_CONN_PROXY_BYPASS) store(option);
    }
    count_call(L"Writes");
    return ERROR_SUCCESS;
}

DWORD query_options(std::span<INTERNET_PER_CONN_OPTIONW> options) {
    if (options.empty()) return ERROR_INVALID_PARAMETER;
    const SettingsLock lock;
    if (next_call_has_fault(L"RefuseReads")) return ERROR_ACCESS_DENIED;
    for (auto& option : options) fetch(option);
    return ERROR_SUCCESS;
}

DWORD note_announcement() {
    const SettingsLock lock;
    count_call(L"Announcements");
    return ERROR_SUCCESS;
}

BOOL finish(DWORD error) {
    SetLastError(error);
    return error == ERROR_SUCCESS;
}

}  // namespace

__declspec(dllexport) BOOL WINAPI InternetSetOptionW(HINTERNET, DWORD option, void* buffer, DWORD size) {
    switch (option) {
        case INTERNET_OPTION_PER_CONNECTION_OPTION: return finish(set_options(options_in(buffer, size)));
        case INTERNET_OPTION_SETTINGS_CHANGED:
        case INTERNET_OPTION_PROXY_SETTINGS_CHANGED:
        case INTERNET_OPTION_REFRESH: return finish(note_announcement());
        default: return finish(ERROR_INTERNET_INVALID_OPTION);
    }
}

__declspec(dllexport) BOOL WINAPI InternetQueryOptionW(HINTERNET, DWORD option, void* buffer, DWORD* size) {
    if (option != INTERNET_OPTION_PER_CONNECTION_OPTION) return finish(ERROR_INTERNET_INVALID_OPTION);
    return finish(query_options(options_in(buffer, size ? *size : 0)));
}

// The GUI imports this too, and so finds it here.
__declspec(dllexport) BOOL WINAPI InternetCanonicalizeUrlW(LPCWSTR url, LPWSTR buffer, DWORD* length, DWORD flags) {
    const DWORD escapes = URL_ESCAPE_UNSAFE | (flags & ICU_ENCODE_PERCENT ? URL_ESCAPE_PERCENT : 0);
    return SUCCEEDED(UrlCanonicalizeW(url, buffer, length, URL_WININET_COMPATIBILITY | escapes));
}
