// All that a session's logic needs of the world: probes to steer, a computer to look at, and followers to consult.
#pragma once

#include <map>
#include <optional>
#include <set>

#include "gui/trace/probes/adapters.h"
#include "gui/trace/probes/path/path_trace_host.h"
#include "gui/trace/probes/probe_stats.h"
#include "gui/trace/recording/recorder_config.h"
#include "gui/trace/recording/recorder_lines.h"
#include "gui/trace/session/logic/connection_snapshot.h"
#include "gui/trace/session/logic/trace_writer.h"

namespace trace {

struct ping_order {
    common::IpAddress target;
    std::optional<common::IpAddress> source;  // without one, the routing table decides
    double first_delay = 0;                   // these two in seconds
    double interval = 1;
};

struct connect_order {
    common::IpAddress target;
    uint16_t port = 0;
    std::optional<common::IpAddress> source;
    uint32_t interface_index = 0;
    double delay = 0;  // seconds
};

// Nothing here waits for a probe.
class probe_control {
public:
    virtual ~probe_control() = default;

    virtual void start_ping(const std::string& name, const ping_order& order) = 0;
    virtual void stop_ping(const std::string& name) = 0;
    virtual std::optional<probe_stats> ping_stats(const std::string& name) const = 0;
    virtual std::string ping_address(const std::string& name) const = 0;  // empty without such a stream

    virtual void start_tunnel_probe(const std::string& proxy) = 0;
    virtual void stop_tunnel_probe() = 0;
    virtual std::optional<probe_stats> tunnel_stats() const = 0;  // nothing while the probe does not run

    // One-shot probes. A start is ignored while the name's previous probe runs.
    virtual void start_http_probe(const std::string& name, const std::string& proxy) = 0;
    virtual void start_connect_probe(const std::string& name, const connect_order& order) = 0;
    virtual void start_socks_probe(const std::string& name, const endpoint& proxy, const endpoint& target) = 0;
    virtual std::optional<std::string> take_result(const std::string& name) = 0;
};

// The physical way to the internet. A text is empty when there is no such thing.
struct uplink_facts {
    std::string name;
    std::string ipv4;
    std::string ipv6;
    std::string gateway;
    uint64_t luid = 0;
    uint32_t if_index = 0;

    std::string key() const { return name + "|" + ipv4 + "|" + ipv6 + "|" + gateway; }

    // A probe that is sent from this address stays outside the tunnel.
    std::optional<common::IpAddress> source_for(const common::IpAddress& target) const {
        return parse_host_address(target.is_v6 ? ipv6 : ipv4);
    }
};

// An established TCP connection of another process, which is to say of the VPN's engine.
struct server_socket {
    std::string address;
    uint16_t local_port = 0;
    uint32_t pid = 0;
    std::optional<byte_counts> totals;  // nothing without TCP statistics
    uint32_t unacked = 0;
    uint32_t timeouts = 0;
    std::optional<uint32_t> rtt_ms;
};

class system_view {
public:
    virtual ~system_view() = default;

    // Waits a few seconds for the first sample, and gives nothing when none has come.
    virtual std::optional<state_sample> await_sample() = 0;
    virtual std::optional<state_sample> latest_sample() const = 0;
    virtual std::string attention_focus() const = 0;

    virtual uplink_facts uplink() const = 0;
    virtual tunnel_route tunnel() const = 0;
    virtual std::string wifi(uint64_t luid) const = 0;
    virtual std::vector<common::IpAddress> look_up(const std::string& host) const = 0;
    virtual std::vector<server_socket> sockets_to(const std::set<std::string>& addresses) const = 0;
    virtual std::optional<uint64_t> retransmissions() const = 0;  // none while not known
};

// The path tracer, the recorder and the follower of Xray's log.
class follower_control {
public:
    virtual ~follower_control() = default;

    virtual void set_path_targets(const path_settings& settings) = 0;
    virtual void set_path_watched(const watched_servers& servers) = 0;
    virtual std::vector<std::string> path_lines() const = 0;
    virtual std::map<int, std::string> hop_addresses() const = 0;

    virtual void record(const recorder_config& config) = 0;
    virtual recorder_lines take_recorder_lines() = 0;

    // An empty path stops the following. A log that is being followed is opened again only when `anew`.
    virtual void follow_xray_log(const std::wstring& path, bool anew) = 0;
    virtual void poll_xray_log() = 0;
    // These three are empty while no log is open.
    virtual std::vector<std::string> xray_lines_about(const std::string& destination) const = 0;
    virtual std::vector<std::string> all_xray_lines_about(const std::string& destination) const = 0;
    virtual std::string xray_outbound_of(const std::string& destination) const = 0;
};

struct session_world {
    trace_writer& out;
    probe_control& probes;
    system_view& system;
    follower_control& followers;
};

}  // namespace trace
