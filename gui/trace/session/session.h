// One running trace: its files, and the thread that ticks once a second until it is ended.
#pragma once

#include <thread>

#include "gui/trace/session/session_followers.h"
#include "gui/trace/session/stop_signal.h"

namespace trace {

struct session_options {
    std::wstring trace_path;
    std::wstring xray_copy_path;
    std::wstring drovel_copy_path;
    std::string app_name_and_version;
    xray_log_tracker::copy_position xray_copy_position;
    bool simple_probing = false;
    // Called on the run thread when the session has closed its files unasked. It must leave `end` to another thread.
    std::function<void(const char* reason)> on_failure;
};

class session {
public:
    explicit session(session_options options);
    ~session() { end(); }

    // Opens the files and starts the run thread. Throws std::system_error when that cannot start.
    bool begin(std::wstring& error);

    // Returns when the run thread has ended and the files are closed. Any other thread may call it, also twice.
    void end();

    // Valid after `end`.
    xray_log_tracker::copy_position xray_copy_position() const { return followers_.xray_copy_position(); }

private:
    void run();
    void tick_until_stopped(system_view& system);
    void close_files();

    const session_options options_;
    const stop_signal stop_;
    session_files files_;
    session_followers followers_;
    std::mutex end_mutex_;
    std::thread thread_;
};

}  // namespace trace
