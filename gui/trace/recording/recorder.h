// Records, on a thread of its own, what the computer's programs do on the network while a trace runs.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "common/handle.h"
#include "gui/trace/recording/recorder_config.h"
#include "gui/trace/recording/recorder_lines.h"

namespace trace {

// The two system resources that a run needs, made through calls that tests can make fail.
struct recorder_platform {
    std::function<common::Handle()> create_wake_event = [] {
        return common::Handle(CreateEventW(nullptr, FALSE, FALSE, nullptr));  // auto-reset, not signalled
    };
    // Throws std::system_error when no thread can be had.
    std::function<std::thread(std::function<void()>)> start_thread = [](std::function<void()> run) {
        return std::thread(std::move(run));
    };
};

// One thread makes all calls.
class recorder {
public:
    // Gets one line for the trace, without clock and line feed, on the recorder's thread.
    using line_callback = std::function<void(const std::string& line)>;

    // `copy_path` is where drovel's log is copied to.
    recorder(line_callback on_line, std::wstring copy_path, recorder_platform platform = {});
    ~recorder();

    // Begins a new run unless one with this configuration is going. Without a thread it stays stopped for now.
    void start(const recorder_config& config, const std::string& start_time_text);
    void stop(bool final_lines);

    recorder_lines take_lines();

    // Adds a text to the copy of drovel's log, when one has been begun.
    void append(const std::string& text);

private:
    class worker;

    const line_callback on_line_;
    const std::wstring copy_path_;
    const recorder_platform platform_;
    std::unique_ptr<worker> worker_;
    uint32_t run_ = 0;
    std::set<std::wstring> copied_logs_;
};

}  // namespace trace
