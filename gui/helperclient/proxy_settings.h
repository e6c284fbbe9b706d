// A user's proxy settings as one record, and the text files that keep such a record for later.
#pragma once

#include <cstdint>
#include <string>

// What WinINet holds for the default connection.
struct ProxySettings {
    std::wstring server;               // entries of the form [scheme=]host:port, separated by ";"
    uint32_t flags = 0;                // PROXY_TYPE_ bits
    uint32_t autodiscovery_flags = 0;  // AUTO_PROXY_FLAG_ bits
    std::wstring bypass;               // hosts reached without the proxy, separated by ";"
    std::wstring autoconfig_url;

    bool operator==(const ProxySettings&) const = default;
};

// Replaces the file in one step, so that a crash cannot cost the user's saved settings.
bool save_proxy_settings_file(const std::wstring& path, const ProxySettings& settings);

// Fields that the file does not name keep their values. On failure `settings` is untouched.
bool load_proxy_settings_file(const std::wstring& path, ProxySettings& settings);

// The decimal number at the start of `text`, after any white space; 0 when there is none or it needs over 32 bits.
uint32_t leading_number(const std::wstring& text);
