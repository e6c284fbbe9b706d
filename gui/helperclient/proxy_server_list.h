// Reads and compares WinINet's lists of proxy servers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProxyServerEntry {
    std::wstring scheme;  // lower case; empty when the entry serves every scheme
    std::wstring host;    // lower case, without brackets
    uint32_t port = 0;    // 0 when the entry names no usable port

    bool operator==(const ProxyServerEntry&) const = default;
};

// Reads "[scheme=]host[:port]" entries separated by ";". Entries without a host are left out.
std::vector<ProxyServerEntry> parse_proxy_server_list(const std::wstring& list);

// The host trimmed, in lower case, and without one pair of surrounding brackets.
std::wstring strip_brackets(std::wstring host);

// Whether there are entries and each is one of `allowed`. An entry without a scheme matches any scheme.
bool proxy_entries_within(const std::vector<ProxyServerEntry>& entries, const std::vector<ProxyServerEntry>& allowed);
