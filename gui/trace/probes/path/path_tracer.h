// Follows the network path to the VPN server's addresses hop by hop, on a thread of its own.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gui/trace/probes/path/path_memory.h"
#include "gui/trace/probes/path/path_trace_host.h"

namespace trace {

class path_tracer {
public:
    // Gets whole lines for the trace, clock and line feed included, on the tracer's thread.
    using result_callback = std::function<void(const std::string& text)>;

    path_tracer(result_callback on_result, bool simple_probing);
    ~path_tracer();

    // Says so and stays stopped when ICMP is unavailable. Throws std::system_error when its thread cannot start.
    void start();
    void stop();

    // A change of any of these begins the tracing anew. `endpoints` are host:port items separated by commas.
    void set_targets(const std::string& endpoints, const std::string& ipv4_source, const std::string& ipv6_source,
                     const std::string& interface_name);
    void set_watched(const std::string& watch_name, const std::string& watched_server,
                     const std::string& watched_reason, const std::string& busiest_server);
    watched_servers watched() const;

    // For the live diagnosis.
    std::vector<std::string> recent_path_lines() const;
    std::map<int, std::string> hop_addresses() const;

private:
    class run;

    path_settings settings() const;
    void emit(const std::string& text);

    const result_callback on_result_;
    const bool simple_probing_;

    mutable std::mutex mutex_;  // guards the next three
    path_settings settings_;
    watched_servers watched_;
    path_memory memory_;

    std::unique_ptr<run> run_;
};

}  // namespace trace
