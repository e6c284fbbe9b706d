// Which of an account's servers is selected, and which is shown while that one is missing.
#pragma once

#include <string>

#include "gui/api/account/server_list.h"
#include "gui/api/api_log.h"

// Has no lock of its own.
class ServerSelection {
public:
    ServerSelection(const ServerList& servers, ApiLog log) : servers_(servers), log_(log) {}

    const std::string& selected_server_id() const { return selected_id_; }
    void set_selected_server_id(std::string id);

    // Chooses one when none is selected. Null only when there are no servers.
    std::shared_ptr<Server> selected_server();

    // After an INFO reply; only a `complete` one can prove the selected server gone. True when the id changed.
    bool keep_or_drop_selected_server(bool complete);

    // For a stored configuration that names no selection.
    void adopt_last_used_server();

private:
    std::shared_ptr<Server> choose_selected_server();
    std::shared_ptr<Server> recommended_server() const;

    const ServerList& servers_;
    ApiLog log_;
    std::string selected_id_;
    std::string shown_id_;
};
