#include "gui/shell/connection_view/connection_list.h"

namespace {

using enum ConnectionSelectability;

bool suits_network(const Connection& connection, const ConnectionSetting& setting) {
    if (!setting.has_ipv6 && connection.is_ipv6_only()) return false;
    if (!setting.has_ipv4 && connection.is_ipv4_only()) return false;
    return (setting.has_ipv6 && (connection.is_ipv6_only() || connection.supports_ipv6())) ||
           (setting.has_ipv4 && (connection.is_ipv4_only() || connection.supports_ipv4()));
}

const wchar_t* note_for(ConnectionSelectability selectability) {
    if (selectability == needs_windows_10) return L"requires Windows 10 or newer";
    return selectability == needs_credentials ? L"needs credentials the configuration does not carry" : L"";
}

}  // namespace

bool lacks_credentials(const Connection& connection) {
    return connection.needs_auth_user_pass() && !connection.has_auth_credentials();
}

ConnectionSelectability connection_selectability(const Connection& connection, const ConnectionSetting& setting) {
    const ConnectionType type = connection.type();
    if (setting.compatible_only && !suits_network(connection, setting)) return hidden;
    if (type == ConnectionType::DNS) return hidden;

    const bool is_proxy = runs_on_drovel(type);
    if (is_proxy && setting.proxies_use_tun_mode && setting.is_windows_10 && connection.has_redirect_directive()) {
        return hidden_in_tun_mode;
    }
    if (type == ConnectionType::Xray && !setting.is_windows_10) return needs_windows_10;
    return lacks_credentials(connection) ? needs_credentials : selectable;
}

ConnectionListItems make_connection_items(const Server& server, const ConnectionSetting& setting) {
    ConnectionListItems items;
    for (const auto& connection : server.connections()) {
        const ConnectionSelectability selectability = connection_selectability(*connection, setting);
        if (selectability == hidden || selectability == hidden_in_tun_mode) continue;
        items.push_back({connection, connection->display_name(), note_for(selectability)});
    }
    return items;
}
