#include "gui/helperclient/proxy_server_list.h"

#include <algorithm>

#include "gui/helperclient/proxy_settings.h"
#include "gui/runtime/text.h"

namespace {

constexpr size_t kNone = std::wstring::npos;

struct HostAndPort {
    std::wstring host;
    std::wstring port;
};

std::wstring trimmed(std::wstring text) {
    trim_wide(text);
    return text;
}

HostAndPort split_bracketed(const std::wstring& address) {
    const size_t bracket = address.find(L']');
    if (bracket == kNone) return {address};
    const bool has_port = address[bracket + 1] == L':';
    return {address.substr(0, bracket + 1), has_port ? address.substr(bracket + 2) : L""};
}

HostAndPort split_plain(const std::wstring& address) {
    const size_t colon = address.rfind(L':');
    if (colon == kNone) return {address};
    const std::wstring port = address.substr(colon + 1);
    if (port.empty() || port.find_first_not_of(L"0123456789") != kNone) return {address};
    return {address.substr(0, colon), port};
}

ProxyServerEntry parse_entry(const std::wstring& piece) {
    const size_t equals = piece.find(L'=');
    const std::wstring scheme = equals == kNone ? L"" : to_lower_wide(trimmed(piece.substr(0, equals)));
    const std::wstring address = trimmed(equals == kNone ? piece : piece.substr(equals + 1));

    const HostAndPort parts = address.starts_with(L'[') ? split_bracketed(address) : split_plain(address);
    const uint32_t port = leading_number(parts.port);
    return {scheme, strip_brackets(parts.host), port <= UINT16_MAX ? port : 0};
}

bool matches(const ProxyServerEntry& entry, const ProxyServerEntry& allowed) {
    return entry.host == allowed.host && entry.port == allowed.port &&
           (entry.scheme.empty() || entry.scheme == allowed.scheme);
}

}  // namespace

std::vector<ProxyServerEntry> parse_proxy_server_list(const std::wstring& list) {
    std::vector<ProxyServerEntry> entries;
    for (const std::wstring& piece : split_wide_string(list, L';')) {
        ProxyServerEntry entry = parse_entry(piece);
        if (!entry.host.empty()) entries.push_back(std::move(entry));
    }
    return entries;
}

std::wstring strip_brackets(std::wstring host) {
    trim_wide(host);
    if (host.starts_with(L'[') && host.ends_with(L']')) host = host.substr(1, host.size() - 2);
    return to_lower_wide(host);
}

bool proxy_entries_within(const std::vector<ProxyServerEntry>& entries, const std::vector<ProxyServerEntry>& allowed) {
    const auto is_allowed = [&](const ProxyServerEntry& entry) {
        return std::ranges::any_of(allowed, [&](const ProxyServerEntry& other) { return matches(entry, other); });
    };
    return !entries.empty() && std::ranges::all_of(entries, is_allowed);
}
