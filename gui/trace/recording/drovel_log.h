// Learns from drovel's log what became of each connection that a program made to it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/trace/recording/engine_view.h"

namespace trace {

// The lines per chunk of data and per rule, which the trace's copy of the log leaves out.
bool is_drovel_noise_line(std::string_view line);

class drovel_log {
public:
    void read_drovel_line(double now, std::string_view line);

    // Both go by the local port of the client's socket.
    engine_view drovel_view(int port) const;
    std::optional<traffic_counts> counts(int port) const;

    // The trace lines about upstreams that have come up since the last call.
    std::vector<std::string> take_pending_lines();

    void prune(double now);

private:
    enum class upstream_kind { unknown, direct, remote };

    struct session {
        double last_seen = 0;
        int client_port = 0;
        std::string service;
        std::string target;
        std::string route;  // what drovel decided
        std::string error;
        std::string ended;  // "after 1200 ms, sent 517 bytes, received 0 bytes"
        bool connected = false;
        std::string remote_endpoint;
        std::string remote_via;
        upstream_kind remote_kind = upstream_kind::unknown;
        std::optional<traffic_counts> counts;

        void read_message(std::string_view message, bool is_error);
        void read_upstream(std::string_view message);
        void read_end(std::string_view text);
        bool goes_directly() const { return route.starts_with("directly"); }
        std::string via_text() const;
    };

    struct unreachable_upstream {
        double since = 0;
        double skip_seconds = 0;
    };

    bool read_drovel_remote_line(double now, std::string_view line);
    void begin_session(const std::string& id, std::string_view greeting);
    void release_port(const std::string& id, int port);
    const session* session_of(int port) const;

    std::map<std::string, session> sessions_;
    std::map<int, std::string> ports_;
    std::map<std::string, unreachable_upstream> unreachable_;
    std::vector<std::string> pending_lines_;
};

}  // namespace trace
