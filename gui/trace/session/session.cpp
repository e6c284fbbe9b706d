#include "gui/trace/session/session.h"

#include "gui/trace/probes/clocks.h"
#include "gui/trace/probes/system_facts.h"
#include "gui/trace/session/logic/session_loop.h"
#include "gui/trace/session/logic/tick_pacing.h"
#include "gui/trace/session/logic/trace_format.h"
#include "gui/trace/session/session_probes.h"
#include "gui/trace/session/session_system.h"

namespace trace {

session::session(session_options options)
    : options_(std::move(options)),
      followers_(files_, options_.drovel_copy_path, options_.xray_copy_position, options_.simple_probing) {}

bool session::begin(std::wstring& error) {
    if (!files_.open(options_.trace_path, options_.xray_copy_path)) {
        const DWORD code = GetLastError();
        error = L"The trace file could not be opened (error " + std::to_wstring(code) + L").";
        return false;
    }
    thread_ = std::thread(&session::run, this);
    return true;
}

void session::end() {
    const std::lock_guard lock(end_mutex_);
    stop_.raise();
    if (thread_.joinable()) thread_.join();
}

void session::run() {
    // It outlives the files: its sampler may be waiting for the helper service, and must not hold up the stop line.
    std::optional<session_system> system;
    std::optional<std::string> failure;
    try {
        const trace_origin origin{options_.app_name_and_version, windows_version_text(), machine_model()};
        files_.write(header_text(files_.whole_seconds(), origin, options_.simple_probing));
        followers_.start();
        tick_until_stopped(system.emplace(stop_));
    } catch (const std::exception& error) {
        failure = error.what();
        stop_.raise();
    }
    close_files();
    if (failure) options_.on_failure(failure->c_str());
}

// A tick that takes longer than its second delays the later ones; none is caught up.
void session::tick_until_stopped(system_view& system) {
    session_probes probes;
    session_loop loop({files_, probes, system, followers_}, options_.simple_probing);
    loop.start();
    while (!stop_.is_raised()) {
        const double tick_started_ms = clock_ms();
        loop.tick();
        stop_.wait(rest_after_tick(tick_started_ms, clock_ms()));
    }
}

void session::close_files() {
    followers_.stop();
    const std::string last_line = stop_line(files_.whole_seconds());
    followers_.append_to_drovel_copy(last_line);
    files_.close(last_line);
}

}  // namespace trace
