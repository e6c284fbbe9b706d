// Learns from tun2proxy's log which socket in the tunnel became which connection to the proxy engine.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "gui/trace/recording/engine_view.h"

namespace trace {

struct tun2proxy_session {
    double last_seen = 0;
    bool udp = false;
    int local_port = 0;  // of the program's socket
    std::string remote_endpoint;
    int proxy_port = 0;  // of tun2proxy's own sockets towards the engine; 0 while unknown
    int udp_port = 0;
    std::optional<traffic_counts> final_counts;
};

class tun2proxy_log {
public:
    void read_tun2proxy_line(double now, std::string_view line);

    // Null when the log has named none.
    const tun2proxy_session* tcp_session(int local_port) const;
    const tun2proxy_session* tun2proxy_udp_session(int local_port, const std::string& remote_endpoint) const;

    // Where a UDP socket has sent to, the earliest first.
    std::vector<std::string> udp_destinations(int local_port) const;

    void prune(double now);

private:
    struct session_record : tun2proxy_session {
        uint64_t order = 0;  // among the UDP sessions that are listed under their port; 0 when it is not listed
    };

    using udp_key = std::tuple<int, std::string, uint64_t>;  // local port, remote endpoint, order

    void read_beginning(const std::string& id, const tun2proxy_session& named);
    void read_proxy_socket(const std::string& id, const tun2proxy_session& named, std::string_view sockets);
    void read_ending(double now, std::string_view text);
    void list(const std::string& id, const session_record& session);
    void unlist(const session_record& session);
    void release_ports(const std::string& id, const session_record& session);

    std::map<std::string, session_record> sessions_;
    std::map<int, std::string> tcp_ports_;
    std::map<udp_key, std::string> udp_sessions_;
    uint64_t last_order_ = 0;
};

}  // namespace trace
