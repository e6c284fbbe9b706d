// Chooses the watched connection, and the server address that the path tracer and simple probing follow.
#pragma once

#include "gui/trace/session/logic/probe_streams.h"
#include "gui/trace/session/logic/server_flows.h"
#include "gui/trace/session/logic/tracked_connections.h"

namespace trace {

class connection_watch {
public:
    connection_watch(const session_world& world, session_state& state, probe_streams& streams)
        : world_(world), state_(state), streams_(streams), flows_(world, state), connections_(world, state) {}

    // Forgets what held for the previous VPN connection's servers.
    void servers_changed();

    // The five-second pass.
    void watch_connections();

    // Writes the focus when it has changed, and then chooses anew.
    void note_attention_focus();

    void update_path_target();
    void follow_simple_probing_focus();

private:
    struct carrying_server {
        std::string address;
        std::string reason;
    };
    struct focus_candidate {
        size_t index = 0;
        double since = 0;
    };

    void choose_watched_connection();
    void set_watched_connection(const std::string& key, const tracked_connection& connection);
    const tracked_connection* find_watched() const;
    bool is_in_focus(const tracked_connection& connection) const;

    std::optional<carrying_server> watched_server_address();
    std::string address_of_host(const std::string& host);
    size_t followed_target_index();

    session_world world_;
    session_state& state_;
    probe_streams& streams_;
    server_flows flows_;
    tracked_connections connections_;
    std::optional<std::string> noted_focus_;
    std::optional<focus_candidate> candidate_;
    std::map<std::string, std::string> host_addresses_;
};

}  // namespace trace
