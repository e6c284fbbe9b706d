// Measures the servers' response times through the helper service, one server at a time, while the setting is on.
#pragma once

#include <chrono>

// For the main thread. After the first of the two stops no new ping starts; the second waits for the ping that is
// under way.
void start_ping_thread();
void ask_ping_thread_to_stop();
void stop_ping_thread();

// A server that does not answer is tried sooner at first, and then ever more rarely.
constexpr std::chrono::minutes ping_interval(int failed_pings) {
    return std::chrono::minutes(failed_pings == 0 ? 15 : failed_pings + 4);
}
