// The proxies that the user's Internet settings name, for the program's own requests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class UpstreamProxyType : uint32_t { Unspecified = 0, Http = 1, Socks = 2 };

struct UpstreamProxy {
    UpstreamProxyType type = UpstreamProxyType::Unspecified;
    std::string address;  // "host:port", as the setting has it
    std::string username;
    std::string password;
    std::string bypass;

    bool operator==(const UpstreamProxy&) const = default;
};

// Fills in the system's proxy servers and bypass list; false when no manual proxy is set.
using SystemProxyQuery = std::function<bool(std::wstring& servers, std::wstring& bypass)>;

// The program passes system_proxy_enabled. An entry without a scheme counts as HTTP and as SOCKS and ends the list.
std::vector<UpstreamProxy> system_upstream_proxies(const SystemProxyQuery& query);

// One entry of the form [http=|socks=][user:password@]address.
std::optional<UpstreamProxy> parse_upstream_proxy_entry(std::string_view text);
