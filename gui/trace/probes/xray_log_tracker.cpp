#include "gui/trace/probes/xray_log_tracker.h"

#include <algorithm>

#include "common/utf.h"
#include "gui/trace/probes/clocks.h"
#include "gui/trace/text/xray_line.h"

namespace trace {
namespace {

constexpr uint64_t kTailSize = 8 << 20;
constexpr uint64_t kMostPerPoll = 4 << 20;

}  // namespace

void xray_log_tracker::open(std::wstring path) {
    reset();
    path_ = std::move(path);
    if (path_.empty() || !file_.open(path_)) return;
    if (const auto identity = file_.identity(); identity && *identity != position_.file) {
        position_ = {.file = *identity};
        if (copy_) copy_("=== " + clock_text() + " " + common::to_utf8(path_) + " ===\n");
    }
    read_tail();
}

void xray_log_tracker::reset() {
    file_.close();
    xray_log_history::operator=({});
}

void xray_log_tracker::poll() {
    if (!is_open()) open(path_);
    const auto size = is_open() ? file_.size() : std::nullopt;
    if (!size) return;
    if (*size < file_.offset()) {
        file_.jump_to(0);
        position_.copied_to = 0;
    }
    read_up_to(std::min(*size, file_.offset() + kMostPerPoll));
}

void xray_log_tracker::read_tail() {
    const auto size = file_.size();
    if (!size) return;
    if (*size < position_.copied_to) position_.copied_to = 0;  // cut short since it was last followed
    file_.jump_to(*size - std::min(*size, kTailSize));
    read_up_to(*size);
    forget_udp_activity();
}

void xray_log_tracker::read_up_to(uint64_t end) {
    const double now = now_seconds();
    std::string batch;
    file_.read_lines(end, [&](std::string_view line, uint64_t line_end) {
        parse_line(line, now);
        if (line_end <= position_.copied_to) return;
        position_.copied_to = line_end;
        if (copy_ && !is_xray_traffic_line(line)) batch.append(line).append("\n");
    });
    if (!batch.empty()) copy_(batch);
}

}  // namespace trace
