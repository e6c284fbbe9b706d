#include "gui/trace/probes/ping_tally.h"

namespace trace {

uint32_t ping_tally::note_sent(double now_ms) {
    in_flight_[++last_id_] = {.sent_ms = now_ms};
    return last_id_;
}

bool ping_tally::count_overdue(double now_ms) {
    constexpr double kLostAfterMs = 1000;
    bool changed = false;
    for (auto& [id, waiting] : in_flight_) {
        if (waiting.counted_lost || now_ms - waiting.sent_ms < kLostAfterMs) continue;
        waiting.counted_lost = changed = true;
        stats_.count_loss();
    }
    return changed;
}

bool ping_tally::note_completed(uint32_t id, bool answered, double now_ms) {
    const auto entry = in_flight_.extract(id);
    if (!entry) return false;
    const request& completed = entry.mapped();
    if (answered) {
        if (completed.counted_lost) --stats_.lost;
        stats_.count_reply(now_ms - completed.sent_ms);
        return true;
    }
    if (!completed.counted_lost) stats_.count_loss();
    return !completed.counted_lost;
}

}  // namespace trace
