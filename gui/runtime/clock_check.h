// Decides whether this computer's clock is wrong. Not synchronised.
#pragma once

#include <cstdint>
#include <optional>

#include "gui/runtime/burst_window.h"

// One moment on both local clocks.
struct ClockReading {
    int64_t wall_ms = 0;   // since 1970-01-01 UTC
    int64_t ticks_ms = 0;  // monotonic
};

struct ClockCheck {
    std::optional<int64_t> server_ms_at_tick_zero;  // from the last sample
    int certificate_strikes = 0;
    bool reported_wrong = false;
    BurstWindow<20> rejections;
    std::optional<int64_t> last_rejection_report;
};

enum class ClockVerdict { unknown = 0, correct = 1, wrong = 2 };

struct ClockEvaluation {
    ClockVerdict verdict = ClockVerdict::unknown;
    int64_t offset_ms = 0;   // positive when this computer is ahead
    bool have_time = false;  // false when the offset is not what the verdict rests on
};

void clock_check_reset(ClockCheck& check);

// A server's Date header, and when it arrived.
void clock_check_set_server_time(ClockCheck& check, int64_t server_seconds, ClockReading at);

// A host's certificate was not valid at the local time. Two of these since the last sample mean a wrong clock.
void clock_check_note_certificate_failure(ClockCheck& check);

ClockEvaluation clock_check_evaluate(const ClockCheck& check, ClockReading now);

// True only when the verdict changes to wrong.
bool clock_check_update(ClockCheck& check, ClockReading now, ClockEvaluation* evaluation = nullptr);

// A VPN server rejected a connection. True for 20 of these within 10 s, at most once a minute.
bool clock_check_note_rejection(ClockCheck& check, int64_t ticks_ms);
