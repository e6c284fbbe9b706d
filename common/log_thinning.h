// How a program keeps those it does not serve from filling its log: each connection or packet of theirs could
// otherwise write a line or two, flushed to disk, as fast as they can send.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace common {

// The lines that strangers cause, all kinds together: the first few in full, then one a second at most. Time without
// such lines earns the full few back, a second a line.
class LineThinning {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr uint64_t kLinesInFull = 16;
    static constexpr std::chrono::seconds kSpacing{1};

    // Nothing when the line is left out; else how many were left out before it.
    std::optional<uint64_t> admit(Clock::time_point now);

private:
    static constexpr Clock::duration kFullCredit = kLinesInFull * kSpacing;

    Clock::duration credit_ = kFullCredit;  // a line costs kSpacing of it
    std::optional<Clock::time_point> last_;
    uint64_t left_out_ = 0;
};

}  // namespace common
