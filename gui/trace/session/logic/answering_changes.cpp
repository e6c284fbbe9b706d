#include "gui/trace/session/logic/answering_changes.h"

#include <utility>

#include "gui/trace/probes/probe_stats.h"
#include "gui/trace/session/logic/probe_labels.h"

namespace trace {
namespace {

constexpr int kFailuresWorthALine = 3;

}  // namespace

std::optional<std::string> answering_changes::track_answering(const std::string& name, std::string_view value,
                                                              const std::string& target, int64_t now) {
    const bool refused = value == kRefused;
    if (value == kNoNewResult || (refused && !label::is_connect(name))) return std::nullopt;

    failure_run& run = runs_[name];
    if (refused || value == kNoAnswer) {
        if (run.failures == 0) run.since = now;
        if (++run.failures != kFailuresWorthALine) return std::nullopt;
        return name + " " + target + (refused ? " refuses connections" : " stopped answering");
    }
    if (std::exchange(run.failures, 0) < kFailuresWorthALine) return std::nullopt;
    return name + " " + target + " answering again after " + std::to_string(now - run.since) + " s";
}

}  // namespace trace
