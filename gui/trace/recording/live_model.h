// What the computer's programs are doing on the network, put together from their sockets and the engines' logs.
//
// Its lines begin with "T " (for the trace file), "C\t" (a flow's state) or "E\t" (a flow has ended).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "gui/trace/recording/engine_logs.h"

namespace trace {

struct live_model_options {
    std::string tunnel_adapter;
    double announce_wait = 1.5;  // how long a new flow may wait for the engines' logs
    double linger = 10;          // how long an ended flow waits for another socket
    bool tun_mode = false;
};

// Every `now` is in seconds of one steady clock.
class live_model {
public:
    using lines = std::vector<std::string>;

    explicit live_model(live_model_options options) : options_(std::move(options)) {}

    // Where the local proxy listens.
    void set_listeners(std::set<endpoint> listeners) { listeners_ = std::move(listeners); }

    // For a socket that is new or has changed, and for one that has disappeared.
    void socket_seen(double now, const socket_sample& sample);
    void socket_gone(double now, const socket_sample& sample);

    void read_log_line(double now, engine source, std::string_view line) { logs_.read_log_line(now, source, line); }

    // Every second: the flows that began and those that are over.
    lines second_lines(double now);

    // Every five seconds: the state of the flows through the VPN.
    lines state_lines(double now);

    // At the end: a closing line for every flow that is left.
    lines final_lines(double now);

private:
    struct socket_entry {
        socket_sample sample;
        double first_seen = 0;
        uint64_t baseline_in = 0;  // traffic from before the trace
        uint64_t baseline_out = 0;
        bool ignored = false;
        bool connected = false;
        uint64_t flow_id = 0;  // 0 while it belongs to none

        traffic_counts deltas() const;
    };

    struct socket_route {
        flow_route route;
        std::optional<endpoint> destination;
        engine_view view;
    };

    // Sockets into flows (live_model.cpp).
    void attach_socket(double now, socket_entry& socket);
    std::optional<socket_route> route_of_udp_socket(socket_entry& socket) const;
    std::optional<socket_route> route_of_tcp_socket(double age, socket_entry& socket) const;
    bool is_local_proxy_port(int port) const;
    uint64_t flow_for(const socket_entry& socket, socket_route route);
    std::optional<traffic_counts> counts_of(const live_flow& flow) const;
    double destination_wait() const { return 2 * options_.announce_wait; }

    // Flows into lines (live_model_passes.cpp).
    void follow_udp_destinations(double now, live_flow& flow, lines& out) const;
    void refresh_view(live_flow& flow) const;
    bool is_ready_to_announce(double now, const live_flow& flow) const;
    void announce_flow(live_flow& flow, lines& out);

    const live_model_options options_;
    engine_logs logs_;
    std::set<endpoint> listeners_;
    std::map<uint64_t, socket_entry> sockets_;
    std::map<uint64_t, live_flow> flows_;
    std::map<std::string, uint64_t> flow_ids_;
    uint64_t next_flow_id_ = 1;
    std::set<std::pair<uint32_t, std::string>> announced_processes_;  // with the name, because ids are reused
    std::vector<uint64_t> ended_flows_;
};

}  // namespace trace
