#include "gui/settings/upstream_proxy.h"

#include "gui/runtime/text.h"

namespace {

// `parts` is an entry split at "=".
std::optional<UpstreamProxyType> type_of(const std::vector<std::string>& parts) {
    if (parts.size() == 1) return UpstreamProxyType::Unspecified;
    if (parts.size() == 2 && parts[0] == "http") return UpstreamProxyType::Http;
    if (parts.size() == 2 && parts[0] == "socks") return UpstreamProxyType::Socks;
    return std::nullopt;
}

}  // namespace

std::vector<UpstreamProxy> system_upstream_proxies(const SystemProxyQuery& query) {
    std::wstring servers;
    std::wstring bypass;
    if (!query(servers, bypass)) return {};

    std::vector<UpstreamProxy> proxies;
    for (const std::string& entry : split_string(wstring_to_utf8(servers), ';')) {
        std::optional<UpstreamProxy> proxy = parse_upstream_proxy_entry(entry);
        if (!proxy) continue;
        proxy->bypass = wstring_to_utf8(bypass);
        if (proxy->type == UpstreamProxyType::Unspecified) {
            proxies.emplace_back(*proxy).type = UpstreamProxyType::Http;
            proxies.emplace_back(*proxy).type = UpstreamProxyType::Socks;
            break;
        }
        proxies.push_back(*proxy);
    }
    return proxies;
}

std::optional<UpstreamProxy> parse_upstream_proxy_entry(std::string_view text) {
    const std::vector<std::string> scheme_and_rest = split_string(text, '=');
    const std::optional<UpstreamProxyType> type = type_of(scheme_and_rest);
    const std::vector<std::string> login_and_address = split_string(scheme_and_rest.back(), '@');
    if (!type || login_and_address.size() > 2 || login_and_address.back().empty()) return std::nullopt;

    UpstreamProxy proxy{.type = *type, .address = login_and_address.back()};
    if (login_and_address.size() == 2) {
        if (const std::vector<std::string> login = split_string(login_and_address.front(), ':'); login.size() == 2) {
            proxy.username = login[0];
            proxy.password = login[1];
        }
    }
    return proxy;
}
