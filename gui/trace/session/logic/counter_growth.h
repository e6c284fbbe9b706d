// How much a running total has grown between two readings.
#pragma once

#include <cstdint>

namespace trace {

// For a counter that has no reason to go back: when it does, nothing is known.
constexpr uint64_t growth(uint64_t earlier, uint64_t later) {
    return later >= earlier ? later - earlier : 0;
}

// For a counter that begins at zero again when its engine restarts.
constexpr uint64_t growth_across_restart(uint64_t earlier, uint64_t later) {
    return later >= earlier ? later - earlier : later;
}

}  // namespace trace
