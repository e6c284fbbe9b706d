#include "gui/trace/probes/probe_tasks.h"

#include <system_error>

#include "gui/trace/probes/probe_stats.h"

namespace trace {
namespace {

std::string result_of(const std::function<std::string()>& probe) {
    try {
        return probe();
    } catch (...) {
        return kNoAnswer;
    }
}

}  // namespace

void probe_tasks::start(const std::string& name, std::function<std::string()> probe) {
    const std::lock_guard lock(mutex_);
    const auto previous = tasks_.find(name);
    if (stopping_ || (previous != tasks_.end() && !previous->second.done)) return;
    tasks_.erase(name);

    task& started = tasks_[name];
    try {
        started.thread = std::jthread([&started, run = std::move(probe)] {
            started.result = result_of(run);
            started.done = true;
        });
    } catch (const std::system_error&) {
        started.result = kNoAnswer;
        started.done = true;
    }
}

std::optional<std::string> probe_tasks::take_result(const std::string& name) {
    const std::lock_guard lock(mutex_);
    const auto found = tasks_.find(name);
    if (found == tasks_.end() || !found->second.done) return std::nullopt;
    return std::move(tasks_.extract(found).mapped().result);
}

void probe_tasks::stop_all() {
    stopping_ = true;
    const std::lock_guard lock(mutex_);
    tasks_.clear();
}

}  // namespace trace
