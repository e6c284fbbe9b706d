// Tells when a number of events came within a span of time.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

template <size_t Size>
class BurstWindow {
public:
    // True when this event and the Size - 1 before it lie within `span_ms`.
    bool note(int64_t now_ms, int64_t span_ms) {
        times_[next_] = now_ms;
        next_ = (next_ + 1) % Size;
        count_ = std::min(count_ + 1, Size);
        return count_ == Size && now_ms - times_[next_] <= span_ms;
    }

    void clear() { count_ = 0; }

private:
    std::array<int64_t, Size> times_{};
    size_t count_ = 0;
    size_t next_ = 0;
};
