// Pings a changing set of named targets, each at its own interval, and keeps a tally for each.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui/trace/probes/echo_sender.h"
#include "gui/trace/probes/probe_stats.h"

namespace trace {

// Any thread may call any operation.
class ping_engine {
public:
    // Throws std::system_error when its thread cannot start.
    ping_engine();
    ~ping_engine();

    // Adding a name again restarts it with an empty tally. A source of the other family is ignored.
    void add_target(const std::string& name, const socket_address& target,
                    const std::optional<socket_address>& source = {}, double first_delay_s = 0, double interval_s = 1);
    void remove_target(const std::string& name);

    bool has_target(const std::string& name) const;
    std::optional<probe_stats> stats(const std::string& name) const;
    std::string address_of(const std::string& name) const;

private:
    struct stream;

    struct stream_settings {
        uint64_t generation = 0;
        echo_request echo;
        double first_delay_ms = 0;
        double interval_ms = 0;
    };

    struct target_change {
        std::string name;
        std::optional<stream_settings> settings;  // none: the target is removed
    };

    struct published_target {
        uint64_t generation = 0;  // of the one stream that may write `stats`
        std::string address;
        probe_stats stats;
    };

    void run();
    void apply_changes();
    void ping(const std::shared_ptr<stream>& due, double now_ms);
    void publish(const stream& source);

    mutable std::mutex mutex_;  // guards the next three
    std::vector<target_change> changes_;
    std::map<std::string, published_target> published_;
    uint64_t last_generation_ = 0;

    std::map<std::string, std::shared_ptr<stream>> streams_;  // the engine thread's alone, as is the sender
    echo_sender sender_;

    std::atomic<bool> stopping_ = false;
    common::Handle wake_;
    std::thread thread_;
};

}  // namespace trace
