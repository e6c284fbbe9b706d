// The three engines' logs together: follows a flow from the program's socket through tun2proxy to the proxy engine.
#pragma once

#include "gui/trace/recording/drovel_log.h"
#include "gui/trace/recording/live_flow.h"
#include "gui/trace/recording/tun2proxy_log.h"
#include "gui/trace/recording/xray_log.h"

namespace trace {

enum class engine { xray, drovel, tun2proxy };

struct engine_logs {
    xray_log xray;
    drovel_log drovel;
    tun2proxy_log tun2proxy;

    void read_log_line(double now, engine source, std::string_view line);
    void prune(double now);

    // Of a TCP connection to the local proxy, by its local port.
    engine_view proxy_view(int port) const;
    engine_view udp_view(int local_port, const std::string& destination) const;
    engine_view engine_view_of_flow(const live_flow& flow) const;

    // Nothing unless the engines have counted all of the flow.
    std::optional<traffic_counts> flow_counts(const live_flow& flow) const;

private:
    engine_view engine_view_of_session(const tun2proxy_session* session) const;
    std::optional<traffic_counts> session_counts(const tun2proxy_session* session) const;
};

}  // namespace trace
