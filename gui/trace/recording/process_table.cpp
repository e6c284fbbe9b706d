#include "gui/trace/recording/process_table.h"

#include <utility>

#include "gui/trace/text/scan.h"

namespace trace {
namespace {

constexpr double kLeastSnapshotGapSeconds = 0.05;
constexpr double kLongestSnapshotGapSeconds = 3;
constexpr uint32_t kSystemPid = 4;
constexpr std::string_view kEnginePrefix = "com.zembric.";
constexpr std::string_view kHelperService = "lumrelhelper";

std::string program_name(std::string_view file_name) {
    constexpr std::string_view kExtension = ".exe";
    if (file_name.size() > kExtension.size() && common::lower(file_name).ends_with(kExtension)) {
        file_name.remove_suffix(kExtension.size());
    }
    return std::string(file_name);
}

}  // namespace

const process_info& process_table::lookup(uint32_t pid, double now) {
    if (const auto cached = cache_.find(pid); cached != cache_.end()) return cached->second;
    const bool takes_snapshot = !names_.contains(pid) && now - snapshot_time_ >= kLeastSnapshotGapSeconds;
    if (takes_snapshot) snapshot(now);

    process_info info = describe(pid);
    if (info.counted && info.name.empty()) {
        if (!takes_snapshot) return nameless_;  // the next snapshot may know it
        info.counted = false;
    }
    return cache_[pid] = std::move(info);
}

void process_table::prune(double now) {
    if (now - snapshot_time_ >= kLongestSnapshotGapSeconds) snapshot(now);
}

// Windows reuses process ids, so an answer is kept only while its id stands for the same name.
void process_table::snapshot(double now) {
    snapshot_time_ = now;
    const auto earlier = std::exchange(names_, source_.image_names());
    std::erase_if(cache_, [&](const auto& entry) {
        const uint32_t pid = entry.first;
        return !earlier.contains(pid) || !names_.contains(pid) || earlier.at(pid) != names_.at(pid);
    });
}

process_info process_table::describe(uint32_t pid) const {
    process_info info{.name = names_.contains(pid) ? program_name(names_.at(pid)) : ""};
    info.own_engine = info.name.starts_with(kEnginePrefix);
    info.counted = pid > kSystemPid && !info.own_engine && !common::equals_ignoring_case(info.name, kHelperService) &&
                   source_.is_neighbour(pid);
    if (!info.counted) return info;
    info.path = source_.image_path(pid);
    if (info.name.empty()) info.name = program_name(after_last(info.path, "\\").value_or(info.path));
    return info;
}

}  // namespace trace
