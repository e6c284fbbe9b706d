#include "gui/shell/connection_view/selection.h"

#include <algorithm>
#include <utility>

#include "common/windows_version.h"
#include "gui/connection/network_monitor.h"
#include "gui/helperclient/helper_app.h"
#include "gui/settings/program_settings.h"
#include "gui/shell/accounts/account_queries.h"
#include "gui/shell/connection_view/connection_display.h"
#include "gui/shell/connection_view/connection_menu.h"
#include "gui/shell/connection_view/network_families.h"
#include "gui/shell/connection_view/single_job.h"
#include "gui/shell/connection_view/status_display.h"

namespace {

struct Lists {
    ServerListItems servers;
    std::shared_ptr<Server> server;
    ConnectionListItems connections;
    std::shared_ptr<Connection> connection;
    bool server_list_refresh_pending = false;
    bool any_ping_known = false;
};

Lists lists;
int choices_in_progress = 0;
bool rebuild_put_off = false;

ServerListOptions server_list_options() {
    const bool pings = settings_get_ping_servers_for_reachability();
    return {pings, pings && settings_get_order_servers_for_reachability(), settings_get_show_last_used_servers()};
}

void fill_server_combo() {
    ConnectionDisplay* display = ConnectionDisplay::current();
    if (!display) return;
    if (display->servers.is_dropped()) {
        lists.server_list_refresh_pending = true;
    } else {
        display->servers.fill(lists.servers, lists.server);
    }
    connection_window_refresh();
}

// Later, because the combo box may be in the middle of telling us of a choice.
void post_fill_server_combo() {
    static SingleJob fill;
    fill.post_unless_waiting(fill_server_combo);
}

std::shared_ptr<Server> first_available_server() {
    const auto found = std::ranges::find_if(
        lists.servers, [](const ServerListItem& item) { return item.server->status() != ServerStatus::Offline; });
    return found == lists.servers.end() ? nullptr : found->server;
}

void prefer_connection_called(const std::wstring& name, Server& server) {
    for (const auto& connection : server.connections()) {
        if (connection->display_name() == name) server.set_last_connection_id(connection->id());
    }
}

void build_connection_list() {
    const std::shared_ptr<Server> server = lists.server;
    lists.connections = server ? make_connection_items(*server, current_connection_setting()) : ConnectionListItems();
    const auto last_chosen = std::ranges::find_if(lists.connections, [&](const ConnectionListItem& item) {
        return item.is_selectable() && item.connection->id() == server->last_connection_id();
    });
    select_connection(last_chosen == lists.connections.end() ? nullptr : last_chosen->connection);
}

}  // namespace

std::shared_ptr<Server> selected_server() {
    return lists.server;
}

std::shared_ptr<Connection> selected_connection() {
    return lists.connection;
}

std::wstring selected_connection_name() {
    const ConnectionList connections = lists.server ? lists.server->connections() : ConnectionList();
    if (connections.empty()) return {};
    const auto last_chosen = std::ranges::find(connections, lists.server->last_connection_id(), &Connection::id);
    return (last_chosen == connections.end() ? connections.front() : *last_chosen)->display_name();
}

bool has_servers() {
    return !lists.servers.empty();
}

const ConnectionListItems& connection_items() {
    return lists.connections;
}

ConnectionSetting current_connection_setting() {
    static NetworkFamilyMemory memory;
    const NetworkMonitor& network = *NetworkMonitor::instance();
    // Asked of what the program wants, not of the helper's last answer: that is not known while the kill switch is
    // armed again, and nothing rebuilds the list when it is known once more.
    const NetworkFamilies families = memory.families({.ipv4 = network.has_ipv4(), .ipv6 = network.has_ipv6()},
                                                     HelperApp::instance()->is_haltmere_to_protect());
    return {.compatible_only = settings_get_show_connections_compatible_with_local_network(),
            .has_ipv4 = families.ipv4,
            .has_ipv6 = families.ipv6,
            .is_windows_10 = common::is_windows10_or_newer(),
            .proxies_use_tun_mode = settings_get_enable_tun_mode_sirrow_shadowsocks()};
}

void build_server_menu_list(ConnectionListUpdate update) {
    rebuild_put_off = ChoiceInProgress::exists();
    if (rebuild_put_off || !ConnectionDisplay::current()) return;
    const std::wstring name = update == ConnectionListUpdate::rebuild_keeping_name ? selected_connection_name() : L"";
    const ServerVector servers = all_active_servers();
    lists.server_list_refresh_pending = false;
    lists.any_ping_known = std::ranges::any_of(servers, [](const auto& server) { return server->ping() > 0; });
    lists.servers = make_server_items(servers, server_list_options());
    select_server(find_selected_server(servers), update == ConnectionListUpdate::keep, name);
}

void clear_lists() {
    lists = {};
}

void select_server(std::shared_ptr<Server> server, bool keep_connection_list, const std::wstring& connection_name) {
    if (!server) server = first_available_server();
    // Another server's connections are never kept: Connect would go there.
    const bool is_same_server = std::exchange(lists.server, server) == server;
    post_fill_server_combo();
    if (keep_connection_list && is_same_server && !lists.connections.empty()) return;
    if (server && !connection_name.empty() && settings_get_switch_protocols_globally()) {
        prefer_connection_called(connection_name, *server);
    }
    build_connection_list();
}

void select_connection(const std::shared_ptr<Connection>& connection) {
    const ConnectionListItems& items = lists.connections;
    auto chosen = std::ranges::find(items, connection, &ConnectionListItem::connection);
    if (chosen == items.end()) chosen = std::ranges::find_if(items, &ConnectionListItem::is_selectable);
    const ConnectionListItem* item = chosen == items.end() ? nullptr : &*chosen;

    lists.connection = item ? item->connection : nullptr;
    if (const auto server = item ? item->connection->server() : nullptr) {
        server->set_last_connection_id(item->connection->id());
    }
    update_connection_button(item, !items.empty());
    post_connection_window_refresh();
}

void server_ping_changed(const std::shared_ptr<Server>& server) {
    ConnectionDisplay* display = ConnectionDisplay::current();
    if (!display) return;
    lists.server_list_refresh_pending = true;
    if (display->servers.is_dropped()) {
        if (server) display->servers.update(make_server_item(server, server_list_options()));
    } else if (!lists.any_ping_known || server == lists.server) {
        build_server_menu_list(ConnectionListUpdate::keep);
    }
}

void server_list_will_open() {
    if (!lists.server_list_refresh_pending) return;
    build_server_menu_list(ConnectionListUpdate::keep);
    fill_server_combo();  // a moment later the list is open, and is left alone
}

ChoiceInProgress::ChoiceInProgress() {
    ++choices_in_progress;
}

ChoiceInProgress::~ChoiceInProgress() {
    if (--choices_in_progress == 0 && std::exchange(rebuild_put_off, false)) {
        dispatch_async(get_main_queue(), [] { build_server_menu_list(ConnectionListUpdate::rebuild); });
    }
}

bool ChoiceInProgress::exists() {
    return choices_in_progress > 0;
}
