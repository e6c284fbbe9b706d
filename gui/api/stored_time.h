// Times as the stored configuration has them: whole seconds since 1970.
#pragma once

#include <limits>
#include <optional>

#include "gui/runtime/time_text.h"

inline constexpr TimeValue kNever = std::numeric_limits<TimeValue>::min();

// Nothing for a time before 1970, as which "never" is stored, or one that a TimeValue cannot hold.
constexpr std::optional<TimeValue> time_from_stored_seconds(double seconds) {
    constexpr TimeValue kMaxSeconds = std::numeric_limits<TimeValue>::max() / kTimeValuesPerSecond;
    if (!(seconds >= 0 && seconds <= kMaxSeconds)) return std::nullopt;
    return static_cast<TimeValue>(seconds) * kTimeValuesPerSecond;
}
