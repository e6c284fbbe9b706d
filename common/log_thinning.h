// How a program keeps those it does not serve from filling its log: each connection or packet of theirs could
// otherwise write a line or two, flushed to disk, as fast as they can send.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace common {

// The lines that strangers cause, all kinds together: the first few in full, then one a second at most. Time without
// such lines earns the full few back, a second a line. A budget for other lines may have figures of its own.
class LineThinning {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr uint64_t kLinesInFull = 16;
    static constexpr std::chrono::seconds kSpacing{1};

    LineThinning() = default;
    // So many lines in full, then one each `spacing`.
    LineThinning(uint64_t lines_in_full, Clock::duration spacing)
        : spacing_(spacing), full_credit_(static_cast<Clock::rep>(lines_in_full) * spacing), credit_(full_credit_) {}

    // Nothing when the line is left out; else how many were left out before it.
    std::optional<uint64_t> admit(Clock::time_point now);

private:
    Clock::duration spacing_ = kSpacing;
    Clock::duration full_credit_ = kLinesInFull * spacing_;
    Clock::duration credit_ = full_credit_;  // a line costs spacing_ of it
    std::optional<Clock::time_point> last_;
    uint64_t left_out_ = 0;
};

}  // namespace common
