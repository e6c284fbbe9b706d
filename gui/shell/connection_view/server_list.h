// The server list's entries: their order, titles and icons.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gui/settings/model/server.h"

using ServerVector = std::vector<std::shared_ptr<Server>>;

struct ServerListOptions {
    bool shows_ping_bars = false;
    bool ordered_by_ping = false;  // the titles then begin with the ping
    bool last_used_first = false;
};

struct ServerListItem {
    std::shared_ptr<Server> server;
    std::wstring title;
    int icon = 0;

    bool operator==(const ServerListItem&) const = default;
};

using ServerListItems = std::vector<ServerListItem>;

ServerListItem make_server_item(const std::shared_ptr<Server>& server, const ServerListOptions& options);
ServerListItems make_server_items(ServerVector servers, const ServerListOptions& options);

// The server that an account has stored as selected, or else the first that an account proposes. May be null.
std::shared_ptr<Server> find_selected_server(const ServerVector& servers);

// 0 to 4, by the account's three thresholds when it has them.
int server_ping_bars(int32_t ping, std::span<const int32_t> thresholds);
