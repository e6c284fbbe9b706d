// A socket as the sampler saw it, and a flow: one process talking to one destination over one route.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gui/trace/recording/engine_view.h"
#include "gui/trace/text/endpoint.h"
#include "gui/trace/text/flow_route.h"

namespace trace {

struct socket_sample {
    uint64_t sample_id = 0;  // stays the same while the socket exists
    uint32_t pid = 0;
    std::string process_name;
    std::string process_path;
    bool udp = false;
    std::string local_address;
    int local_port = 0;
    std::string remote_address;  // Windows gives a UDP socket none
    int remote_port = 0;
    std::string adapter;  // the one that holds the local address
    bool established = false;
    bool at_start = false;  // it existed when recording began
    bool baseline = false;  // these are the first statistics of such a socket
    bool has_stats = false;
    uint64_t bytes_in = 0;
    uint64_t bytes_out = 0;
};

struct live_flow {
    std::string key;
    uint32_t pid = 0;
    std::string name;
    std::string path;
    bool udp = false;                     // and so unconnected: its destinations come from tun2proxy's log
    std::optional<endpoint> destination;  // the first, when there are several
    flow_route route = flow_route::outside;

    // Of the first socket.
    std::string adapter;
    int local_port = 0;
    bool already_open = false;
    double first_seen = 0;

    std::vector<std::string> destinations;  // of a UDP flow, in the order learnt
    std::set<std::string> known_destinations;
    std::set<std::string> announced_destinations;
    bool announced = false;

    std::set<int> local_ports;      // of all sockets that it ever had
    std::set<uint64_t> socket_ids;  // of those that still exist
    double ended_at = 0;            // when the last of them went
    bool connected = false;
    traffic_counts gone_counts;     // of the sockets that went
    bool stats_incomplete = false;  // one of those had no statistics
    engine_view view;

    bool is_live() const { return !socket_ids.empty(); }

    // "?:0" while unknown.
    endpoint shown_destination() const { return destination.value_or(endpoint{"?", 0}); }
    std::string destination_text() const { return endpoint_text(shown_destination().host, shown_destination().port); }
};

}  // namespace trace
