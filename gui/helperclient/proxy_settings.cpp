#include "gui/helperclient/proxy_settings.h"

#include <cwchar>
#include <optional>

#include "common/file.h"
#include "common/text.h"
#include "common/utf.h"
#include "gui/helperclient/proxy_output.h"
#include "gui/runtime/text.h"

namespace {

constexpr std::wstring_view kServerKey = L"ProxyServer";
constexpr std::wstring_view kFlagsKey = L"ProxyFlags";
constexpr std::wstring_view kAutodiscoveryKey = L"ProxyAutoDiscoveryFlags";
constexpr std::wstring_view kBypassKey = L"ProxyOverride";
constexpr std::wstring_view kAutoconfigKey = L"AutoConfigURL";

std::wstring line_of(std::wstring_view key, const std::wstring& value) {
    return std::wstring(key) + L' ' + value + L'\n';
}

std::optional<std::wstring> value_of(std::wstring_view key, const std::wstring& line) {
    if (!line.starts_with(key) || line[key.size()] != L' ') return std::nullopt;
    return line.substr(key.size() + 1);
}

void read_line(const std::wstring& line, ProxySettings& settings) {
    if (const auto server = value_of(kServerKey, line)) {
        settings.server = *server;
    } else if (const auto bypass = value_of(kBypassKey, line)) {
        settings.bypass = *bypass;
    } else if (const auto url = value_of(kAutoconfigKey, line)) {
        settings.autoconfig_url = *url;
    } else if (const auto flags = value_of(kFlagsKey, line)) {
        settings.flags = leading_number(*flags);
    } else if (const auto autodiscovery = value_of(kAutodiscoveryKey, line)) {
        settings.autodiscovery_flags = leading_number(*autodiscovery);
    } else {
        log_proxy_error(L"Don't know what to do with line '%s'", line.c_str());
    }
}

}  // namespace

bool save_proxy_settings_file(const std::wstring& path, const ProxySettings& settings) {
    const std::wstring text = line_of(kServerKey, settings.server) +
                              line_of(kFlagsKey, std::to_wstring(settings.flags)) +
                              line_of(kAutodiscoveryKey, std::to_wstring(settings.autodiscovery_flags)) +
                              line_of(kBypassKey, settings.bypass) + line_of(kAutoconfigKey, settings.autoconfig_url);

    common::ReplaceStage failed_stage{};
    if (common::replace_file(path, common::to_utf8(text), &failed_stage)) return true;
    if (failed_stage == common::ReplaceStage::writing) {
        log_proxy_error(L"Failed to write proxy settings to '%s'", path.c_str());
    } else {
        log_proxy_error(L"Failed to open '%s' to write proxy settings: %d", path.c_str(), GetLastError());
    }
    return false;
}

bool load_proxy_settings_file(const std::wstring& path, ProxySettings& settings) {
    const auto contents = common::read_file(path);
    if (!contents) {
        log_proxy_error(L"Failed to open '%s' to load proxy settings: %d", path.c_str(), GetLastError());
        return false;
    }

    ProxySettings loaded = settings;
    bool has_flags = false;
    for (const std::string_view piece : common::split(*contents, '\n')) {
        std::wstring line = utf8_to_wstring(piece);
        std::erase(line, L'\r');
        if (line.empty()) continue;
        read_line(line, loaded);
        has_flags = has_flags || value_of(kFlagsKey, line).has_value();
    }

    // Restoring from an empty or foreign file would wipe the user's proxy.
    if (!has_flags) {
        log_proxy_error(L"Failed to load proxy settings from '%s': the file has no ProxyFlags", path.c_str());
        return false;
    }
    settings = std::move(loaded);
    return true;
}

uint32_t leading_number(const std::wstring& text) {
    const unsigned long long number = std::wcstoull(text.c_str(), nullptr, 10);
    return number <= UINT32_MAX ? static_cast<uint32_t>(number) : 0;
}
