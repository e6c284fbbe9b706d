// The running helper, as a service or in a console: its parts, their start, and the teardown within a budget.
#pragma once

#include <array>
#include <chrono>
#include <mutex>
#include <string>

#include "helper/service/dispatch/dispatcher.h"

namespace helper {

class HelperCore {
public:
    // The one core of the process, or null when it cannot be made. It is never destroyed, because a teardown
    // abandons the threads that outlast its budget.
    static HelperCore* helper_init();

    // Starts serving. Fails when another process keeps the pipe's name.
    bool claim_helper_pipe();

    // Only the first call acts.
    void start_teardown_thread(std::string reason, std::chrono::milliseconds budget);

    // True when no teardown is running any more.
    bool wait_teardown(std::chrono::milliseconds limit);

    LibraryState& library() { return library_; }

private:
    struct Teardown {
        std::string reason;
        std::chrono::milliseconds budget;
        common::Handle thread;
        bool left_to_waiter = false;
    };

    HelperCore();

    bool start_accept_threads(common::Handle first_instance);
    void helper_shutdown();
    void announce_stop();

    Event stop_event_;
    PeerAuth auth_;
    PipeServer server_;
    LibraryState library_;
    Dispatcher dispatcher_;
    common::Handle maintenance_thread_;
    std::array<common::Handle, 4> accept_threads_;
    std::mutex teardown_mutex_;
    std::optional<Teardown> teardown_;
};

}  // namespace helper
