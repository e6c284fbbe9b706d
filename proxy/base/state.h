// The settings and counters of the run, which every part of drovel may read.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace drovel {

// What the command line asked for.
struct Settings {
    bool timestamps = false;
    bool session_counters = false;
    bool allow_external = false;
    std::optional<std::string> log_path;
    std::optional<std::string> pid_path;
    std::optional<std::string> www_path;
};

struct Statistics {
    uint64_t requests_handled = 0;
    std::atomic<uint32_t> active_sessions = 0;  // these two are also in the log lines of the redirector's thread
    std::atomic<uint32_t> active_dns_sessions = 0;
    uint32_t max_concurrent_requests = 0;
    uint64_t bytes_sent = 0;
    uint64_t bytes_received = 0;
    uint64_t dns_lookups = 0;
    uint64_t dns_cached_results = 0;
    uint64_t connections_attempted = 0;
    uint64_t connections_established = 0;
    uint64_t connections_failed = 0;
    uint64_t connections_aborted = 0;
    uint64_t connections_pooled = 0;
    uint64_t pooled_connections_used = 0;
    uint64_t pooled_connections_timed_out = 0;
    uint64_t pooled_connections_discarded = 0;
    uint64_t tls_handshakes_attempted = 0;
    uint64_t tls_handshakes_succeeded = 0;
    uint64_t tls_handshakes_failed = 0;
};

inline Settings settings;
inline Statistics stats;

using Clock = std::chrono::steady_clock;

}  // namespace drovel
