#include "gui/runtime/clock_check.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int64_t kToleranceMs = 600'000;  // the VPN servers reject clocks that are this far off
constexpr int64_t kHalfSecondMs = 500;     // a Date header is cut to whole seconds
constexpr int kStrikesForWrong = 2;
constexpr int64_t kBurstSpanMs = 10'000;
constexpr int64_t kReportIntervalMs = 60'000;

}  // namespace

void clock_check_reset(ClockCheck& check) {
    check = {};
}

void clock_check_set_server_time(ClockCheck& check, int64_t server_seconds, ClockReading at) {
    check.server_ms_at_tick_zero = server_seconds * 1000 + kHalfSecondMs - at.ticks_ms;
    check.certificate_strikes = 0;
}

void clock_check_note_certificate_failure(ClockCheck& check) {
    check.certificate_strikes = std::min(check.certificate_strikes + 1, kStrikesForWrong);
}

ClockEvaluation clock_check_evaluate(const ClockCheck& check, ClockReading now) {
    const auto& sample = check.server_ms_at_tick_zero;
    const int64_t offset = sample ? now.wall_ms - (*sample + now.ticks_ms) : 0;
    if (check.certificate_strikes >= kStrikesForWrong) return {ClockVerdict::wrong, offset, false};
    if (!sample) return {};
    return {std::abs(offset) < kToleranceMs ? ClockVerdict::correct : ClockVerdict::wrong, offset, true};
}

bool clock_check_update(ClockCheck& check, ClockReading now, ClockEvaluation* evaluation) {
    const ClockEvaluation result = clock_check_evaluate(check, now);
    if (evaluation) *evaluation = result;
    if (result.verdict == ClockVerdict::unknown) return false;

    const bool was_wrong = check.reported_wrong;
    check.reported_wrong = result.verdict == ClockVerdict::wrong;
    return check.reported_wrong && !was_wrong;
}

bool clock_check_note_rejection(ClockCheck& check, int64_t ticks_ms) {
    if (!check.rejections.note(ticks_ms, kBurstSpanMs)) return false;
    if (check.last_rejection_report && ticks_ms - *check.last_rejection_report < kReportIntervalMs) return false;
    check.last_rejection_report = ticks_ms;
    check.rejections.clear();
    return true;
}
