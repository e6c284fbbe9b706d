// All that the path tracer's logic needs of the world: a clock, the network, its orders, and the trace to write to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/ip_address.h"

namespace trace {

struct path_settings {
    std::string endpoints;  // host:port, separated by commas
    std::string ipv4_source;
    std::string ipv6_source;
    std::string interface_name;
    int generation = 0;  // grows whenever one of the texts changes

    bool operator==(const path_settings&) const = default;
};

struct watched_servers {
    std::string watch_name;  // empty when no connection is watched
    std::string watched_server;
    std::string watched_reason;
    std::string busiest_server;
};

// Goes out with an echo and comes back with its reply.
struct path_echo {
    std::optional<int> round_number;  // none for a direct ping
    int target = 0;
    int serial = 0;
    int ttl = 0;
};

class path_trace_host {
public:
    static constexpr int kEchoTimeoutSeconds = 3;

    virtual ~path_trace_host() = default;

    // Steady seconds.
    virtual double now() const = 0;

    virtual path_settings settings() const = 0;
    virtual watched_servers watched() const = 0;

    virtual std::optional<std::vector<common::IpAddress>> resolve(const std::string& host) = 0;
    virtual bool can_probe(const common::IpAddress& address) const = 0;
    virtual void send_echo(const path_echo& echo, const common::IpAddress& target,
                           const std::optional<common::IpAddress>& source) = 0;

    // Puts the clock in front of the text and a line feed behind it.
    virtual void write(const std::string& text) = 0;

    void write_status(const std::string& text) { write("# path: " + text); }
};

}  // namespace trace
