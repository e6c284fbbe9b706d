#include "common/route_lifetimes.h"

#include <algorithm>

namespace common {
namespace {

uint32_t less(uint32_t lifetime, std::chrono::seconds elapsed) {
    if (lifetime == RouteLifetimes::kForever) return lifetime;
    return static_cast<uint32_t>(std::max<int64_t>(0, int64_t{lifetime} - elapsed.count()));
}

}  // namespace

std::optional<RouteLifetimes> remaining_lifetimes(RouteLifetimes read, std::chrono::seconds elapsed) {
    elapsed = std::max(elapsed, std::chrono::seconds::zero());  // a clock that was set back
    const uint32_t valid = less(read.valid, elapsed);
    if (valid == 0) return std::nullopt;
    return RouteLifetimes{.valid = valid, .preferred = std::min(less(read.preferred, elapsed), valid)};
}

}  // namespace common
