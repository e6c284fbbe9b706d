// The probes that run all the time, the pings and the tunnel probe: keeps them going and reads their results.
#pragma once

#include "gui/trace/session/logic/minute_tallies.h"
#include "gui/trace/session/logic/session_state.h"

namespace trace {

class probe_streams {
public:
    probe_streams(const session_world& world, session_state& state) : world_(world), state_(state) {}

    // Restarts the pings outside the tunnel when the uplink, the servers or the followed server have changed.
    void refresh_ping_targets();

    // Pings the watched connection's far end through the tunnel, which only OpenVPN can carry.
    void restart_remote_ping();

    void restart_tunnel_probe();
    void keep_tunnel_probe();

    // The stream's value for this tick. What is new in it is counted into `minute`.
    std::string latest_result(const std::string& name, minute_tallies& minute);

    // The same value, except that a stream with a long interval stands by its last result in between.
    std::string standing_result(const std::string& name, const std::string& value) const;

private:
    struct reading {
        double changed_at = 0;
        double interval = 1;
        probe_stats stats;
        std::string last_value;
    };

    std::string ping_signature() const;
    void start_ping(const std::string& name, const ping_order& order);
    void remove_ping_target(const std::string& name);

    session_world world_;
    session_state& state_;
    std::string signature_;
    std::vector<std::string> outside_pings_;
    std::map<std::string, reading> readings_;
};

}  // namespace trace
