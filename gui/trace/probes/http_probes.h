// HTTP requests through the connection's proxy. Any HTTP status counts as an answer; an empty proxy means none.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "gui/trace/probes/probe_stats.h"

namespace trace {

// One request on a fresh connection: its time, or "-".
std::string http_probe(const std::string& url_base, const std::string& proxy, const std::atomic<bool>& stop);

// One request a second on a kept connection. A time followed by "+" needed a new connection.
class http_probe_loop {
public:
    ~http_probe_loop() { stop(); }

    // Begins anew with an empty tally. A loop that gets no thread or no curl handle is left not running.
    void start(const std::string& url_base, const std::string& proxy);
    void stop();

    bool running() const { return running_; }

    // Nothing while it is not running.
    std::optional<probe_stats> stats() const;

private:
    void run(const std::string& url_base, const std::string& proxy);

    mutable std::mutex mutex_;
    probe_stats tally_;
    std::atomic<bool> stopping_ = false;
    std::atomic<bool> running_ = false;
    std::thread thread_;
};

}  // namespace trace
