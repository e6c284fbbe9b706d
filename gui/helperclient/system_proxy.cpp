#include "gui/helperclient/system_proxy.h"

#include <chrono>
#include <thread>

#include "common/owner.h"
#include "common/win32.h"
#include "gui/helperclient/proxy_output.h"

#include <wininet.h>

namespace {

constexpr wchar_t kOwnMarker[] = L"lumrelstub";
constexpr wchar_t kDirectBypassList[] = L"*.local";
constexpr std::chrono::milliseconds kPauseBeforeVerifying{200};
constexpr uint32_t kWritableFlags = 0xF;
constexpr uint32_t kWritableAutodiscoveryFlags = 0x7F;

// The five options of the default connection, in the form that WinINet reads and writes.
class OptionList {
public:
    explicit OptionList(DWORD flags_option)
        : options_{{INTERNET_PER_CONN_AUTOCONFIG_URL},
                   {INTERNET_PER_CONN_AUTODISCOVERY_FLAGS},
                   {flags_option},
                   {INTERNET_PER_CONN_PROXY_BYPASS},
                   {INTERNET_PER_CONN_PROXY_SERVER}} {}

    bool write(ProxySettings& settings) {
        options_[kUrl].Value.pszValue = settings.autoconfig_url.data();
        options_[kAutodiscovery].Value.dwValue = settings.autodiscovery_flags;
        options_[kFlags].Value.dwValue = settings.flags;
        options_[kBypass].Value.pszValue = settings.bypass.data();
        options_[kServer].Value.pszValue = settings.server.data();
        return InternetSetOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list_, sizeof list_);
    }

    bool read(ProxySettings& settings) {
        DWORD size = sizeof list_;
        if (!InternetQueryOptionW(nullptr, INTERNET_OPTION_PER_CONNECTION_OPTION, &list_, &size)) return false;
        settings = {.server = take_text(options_[kServer]),
                    .flags = options_[kFlags].Value.dwValue,
                    .autodiscovery_flags = options_[kAutodiscovery].Value.dwValue,
                    .bypass = take_text(options_[kBypass]),
                    .autoconfig_url = take_text(options_[kUrl])};
        return true;
    }

private:
    enum Index { kUrl, kAutodiscovery, kFlags, kBypass, kServer, kCount };

    static std::wstring take_text(const INTERNET_PER_CONN_OPTIONW& option) {
        const common::Pointer<wchar_t, GlobalFree> text(option.Value.pszValue);
        return text ? text.get() : L"";
    }

    INTERNET_PER_CONN_OPTIONW options_[kCount];
    INTERNET_PER_CONN_OPTION_LISTW list_{.dwSize = sizeof list_, .dwOptionCount = kCount, .pOptions = options_};
};

void announce_change() {
    for (const DWORD option :
         {INTERNET_OPTION_SETTINGS_CHANGED, INTERNET_OPTION_REFRESH, INTERNET_OPTION_SETTINGS_CHANGED}) {
        InternetSetOptionW(nullptr, option, nullptr, 0);
    }
}

bool verify(const ProxySettings& written) {
    ProxySettings current;
    if (!read_system_proxy(current)) {
        log_proxy_error(L"ERROR: Failed to verify proxy settings");
        return false;
    }
    const auto report_unless = [](bool same, const wchar_t* field) {
        if (!same) log_proxy_error(L"ERROR: Failed to verify proxy settings: %s changed", field);
    };
    report_unless(current.autoconfig_url == written.autoconfig_url, L"proxy pac");
    report_unless(current.autodiscovery_flags == written.autodiscovery_flags, L"autodis");
    report_unless(current.flags == written.flags, L"proxy flags");
    report_unless(current.bypass == written.bypass, L"proxy bypass");
    report_unless(current.server == written.server, L"proxy server");
    return current == written;
}

bool is_own(const ProxySettings& settings) {
    return settings.bypass.find(kOwnMarker) != std::wstring::npos;
}

// Keeps the user's choice of automatic detection.
ProxySettings without_proxy(const ProxySettings& settings) {
    return {.flags = (settings.flags & ~(PROXY_TYPE_PROXY | PROXY_TYPE_AUTO_PROXY_URL)) | PROXY_TYPE_DIRECT,
            .autodiscovery_flags = settings.autodiscovery_flags,
            .bypass = kDirectBypassList};
}

}  // namespace

bool read_system_proxy(ProxySettings& settings) {
    if (OptionList(INTERNET_PER_CONN_FLAGS_UI).read(settings)) return true;
    log_proxy_error(L"WARNING %d: Could not read proxy settings with CONN_FLAGS_UI", GetLastError());
    if (OptionList(INTERNET_PER_CONN_FLAGS).read(settings)) return true;
    log_proxy_error(L"ERROR %d: Could not read proxy settings with CONN_FLAGS", GetLastError());
    return false;
}

bool set_system_proxy(ProxySettings settings) {
    settings.flags &= kWritableFlags;
    settings.autodiscovery_flags &= kWritableAutodiscoveryFlags;
    if (!OptionList(INTERNET_PER_CONN_FLAGS).write(settings)) {
        log_proxy_error(L"ERROR %d: Failed to set proxy settings", GetLastError());
        return false;
    }
    announce_change();
    std::this_thread::sleep_for(kPauseBeforeVerifying);
    return verify(settings);
}

SystemProxyState get_system_proxy(std::wstring& server, std::wstring& bypass) {
    server.clear();
    bypass.clear();
    ProxySettings current;
    if (!read_system_proxy(current)) return SystemProxyState::unreadable;
    if (!(current.flags & PROXY_TYPE_PROXY)) return SystemProxyState::off;
    server = current.server;
    bypass = current.bypass;
    return SystemProxyState::on;
}

bool system_proxy_enabled(std::wstring& server, std::wstring& bypass) {
    return get_system_proxy(server, bypass) == SystemProxyState::on && !server.empty();
}

bool system_proxy_is_own() {
    ProxySettings current;
    return read_system_proxy(current) && is_own(current);
}

bool clear_system_proxy() {
    return set_system_proxy({.flags = PROXY_TYPE_DIRECT, .bypass = kDirectBypassList});
}

bool restore_system_proxy(const std::wstring& path, bool allow_own) {
    ProxySettings saved;
    if (!load_proxy_settings_file(path, saved)) return false;
    if (!allow_own && is_own(saved)) {
        log_proxy_error(L"The saved proxy settings are Lumrel's own; restoring a direct connection instead");
        return set_system_proxy(without_proxy(saved));
    }
    return set_system_proxy(saved);
}

bool reload_proxy_settings_file(const std::wstring& path) {
    ProxySettings current;
    ProxySettings saved;
    if (!read_system_proxy(current) || !load_proxy_settings_file(path, saved)) return false;
    return current == saved || set_system_proxy(saved);
}

bool save_current_proxy_settings(const std::wstring& path) {
    ProxySettings current;
    return read_system_proxy(current) && save_proxy_settings_file(path, current);
}

bool apply_and_save_proxy_settings(const ProxySettings& settings, const std::wstring& path) {
    return set_system_proxy(settings) && save_proxy_settings_file(path, settings);
}

bool set_proxy_and_save(const std::wstring& server, const std::wstring& path) {
    return apply_and_save_proxy_settings(
        {.server = server, .flags = PROXY_TYPE_PROXY, .bypass = default_proxy_bypass_list}, path);
}

bool set_pac_and_save(const std::wstring& url, const std::wstring& path) {
    return apply_and_save_proxy_settings(
        {.flags = PROXY_TYPE_AUTO_PROXY_URL, .bypass = default_proxy_bypass_list, .autoconfig_url = url}, path);
}
