// Runs named one-shot probes, each on a thread of its own, so that the session's loop never waits for one.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace trace {

class probe_tasks {
public:
    ~probe_tasks() { stop_all(); }

    // Does nothing while the name's previous probe still runs. A probe that throws or gets no thread yields "-".
    void start(const std::string& name, std::function<std::string()> probe);

    // Hands each finished probe's result out once.
    std::optional<std::string> take_result(const std::string& name);

    // Raises the stop flag and waits for the running probes. Nothing starts afterwards.
    void stop_all();
    const std::atomic<bool>& stop_flag() const { return stopping_; }

private:
    struct task {
        std::string result;
        std::atomic<bool> done = false;
        std::jthread thread;  // last, so that it is joined before the rest goes
    };

    std::mutex mutex_;
    std::map<std::string, task> tasks_;
    std::atomic<bool> stopping_ = false;
};

}  // namespace trace
