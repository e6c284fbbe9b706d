// Which of a server's connections the connection menu offers, greys or hides.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/settings/model/server.h"

enum class ConnectionSelectability { hidden, hidden_in_tun_mode, needs_windows_10, needs_credentials, selectable };

// What matters of this computer and the settings.
struct ConnectionSetting {
    bool compatible_only = false;  // with the local network's address families
    bool has_ipv4 = true;
    bool has_ipv6 = true;
    bool is_windows_10 = true;
    bool proxies_use_tun_mode = false;  // Sirrow and Shadowsocks
};

struct ConnectionListItem {
    std::shared_ptr<Connection> connection;
    std::wstring title;
    std::wstring note;  // why it cannot be chosen

    bool is_selectable() const { return note.empty(); }
    std::wstring menu_text() const { return is_selectable() ? title : title + L" (" + note + L")"; }
};

using ConnectionListItems = std::vector<ConnectionListItem>;

bool lacks_credentials(const Connection& connection);
ConnectionSelectability connection_selectability(const Connection& connection, const ConnectionSetting& setting);
ConnectionListItems make_connection_items(const Server& server, const ConnectionSetting& setting);
