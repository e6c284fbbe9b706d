// The lists of servers and connections that the view offers, and what is selected in them. Main thread only.
#pragma once

#include "gui/shell/connection_view/connection_list.h"

// Either may be null.
std::shared_ptr<Server> selected_server();
std::shared_ptr<Connection> selected_connection();

// The name of the selected server's last chosen connection, or else of its first.
std::wstring selected_connection_name();

bool has_servers();
const ConnectionListItems& connection_items();
ConnectionSetting current_connection_setting();

enum class ConnectionListUpdate { keep, rebuild, rebuild_keeping_name };

// From the accounts' servers and their stored selection.
void build_server_menu_list(ConnectionListUpdate update);
void clear_lists();

// Null selects the first server that is not offline. With "SwitchProtocolsGlobally", the server's connection called
// `connection_name` is selected.
void select_server(std::shared_ptr<Server> server, bool keep_connection_list, const std::wstring& connection_name = {});

// One that is not listed selects the first that can be chosen.
void select_connection(const std::shared_ptr<Connection>& connection);

// Changes that would have disturbed the open server list, or that nobody could see, are made when it opens next.
void server_ping_changed(const std::shared_ptr<Server>& server);
void server_list_will_open();

// Puts rebuilding off while the user is in the middle of choosing from the lists.
class ChoiceInProgress {
public:
    ChoiceInProgress();
    ChoiceInProgress(const ChoiceInProgress&) = delete;
    ChoiceInProgress& operator=(const ChoiceInProgress&) = delete;
    ~ChoiceInProgress();

    static bool exists();
};
