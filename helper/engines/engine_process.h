// The engine's process: its start, its drained output, and the waits that watch it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "helper/service/library/config.h"

namespace lumrel {

void give_up_if_cancelled(const config_contents& config);

// Gives up when another program listens on one of these ports: it would be taken for the engine.
void require_free_ports(std::span<const uint16_t> ports);

class engine_process {
public:
    explicit engine_process(lumrel_config& config) : config_(config) {}

    // The output is appended to `output_path`; without one its end is kept for recent_output. May give up.
    void launch(std::span<const std::string> command, const std::string& output_path = "");

    // These give up on a cancel, when the engine has ended, and after `limit`.
    void wait_until(const char* what, std::chrono::milliseconds limit, const std::function<bool()>& condition) const;
    void wait_until_listening(std::span<const uint16_t> ports) const;
    void require_alive() const;

    bool is_running() const;
    bool wait_for_exit(std::chrono::milliseconds limit) const;

    // For tunshim and twinrun, which clean up when their window is closed. False when it still runs after `limit`.
    bool close_window(std::chrono::milliseconds limit) const;
    void kill() const;

    std::string recent_output(size_t max_length) const;
    void forget();

private:
    class output;

    lumrel_config& config_;
    std::shared_ptr<output> output_;  // shared with the thread that drains it, which ends when the engine does
    common::Handle drain_thread_;
};

}  // namespace lumrel
