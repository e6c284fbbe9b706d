#include "gui/trace/recording/log_follower.h"

#include <algorithm>

#include "common/file.h"
#include "gui/trace/probes/clocks.h"
#include "gui/trace/recording/drovel_log.h"

namespace trace {
namespace {

constexpr double kIdentityCheckSeconds = 2;
constexpr uint64_t kLongestBacklog = 4 << 20;
constexpr uint64_t kMostPerStep = 8 << 20;
constexpr char kUnknownClock[] = "--:--:--.---";

}  // namespace

void log_follower::step(double now, const line_handler& handle) {
    if (path_.empty()) return;
    close_if_replaced(now);
    const bool is_backlog = !opened_before_;
    if (!file_.is_open() && !open(now)) return;

    const auto size = file_.size();
    if (!size) return;
    if (*size < file_.offset()) file_.jump_to(0);
    if (is_backlog && *size > kLongestBacklog) file_.jump_to(*size - kLongestBacklog);

    const bool copies = copy_.file && (!is_backlog || copy_.with_backlog);
    const std::string clock = is_backlog ? kUnknownClock : clock_text();
    std::string copied;
    file_.read_lines(std::min(*size, file_.offset() + kMostPerStep), [&](std::string_view line, uint64_t) {
        handle(line);
        if (copies && !is_drovel_noise_line(line)) copied.append(clock).append(" ").append(line).append("\n");
    });
    if (!copied.empty()) common::write_all(copy_.file, copied);
}

void log_follower::close_if_replaced(double now) {
    if (!file_.is_open() || now - identity_checked_at_ < kIdentityCheckSeconds) return;
    identity_checked_at_ = now;
    if (identity_of(path_).value_or(identity_) != identity_) file_.close();
}

bool log_follower::open(double now) {
    if (!file_.open(path_)) return false;
    identity_ = file_.identity().value_or(identity_);
    identity_checked_at_ = now;
    opened_before_ = true;
    return true;
}

}  // namespace trace
