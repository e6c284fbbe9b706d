// How long a route lives, as Windows counts it, and what is left of that some time after it was read.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace common {

// The ValidLifetime and PreferredLifetime of a forwarding row: whole seconds, counting down from when the row was read.
// A route that the user or a program created lives for ever; one learned from a router advertisement does not.
struct RouteLifetimes {
    static constexpr uint32_t kForever = 0xFFFFFFFF;  // as the row spells "infinite"

    uint32_t valid = kForever;
    uint32_t preferred = kForever;

    bool is_immortal() const { return valid == kForever; }
    bool operator==(const RouteLifetimes&) const = default;
};

// Nothing once the valid lifetime has run out: by then Windows would have taken the route away itself, and the row
// gives 0 no meaning of "a moment longer". Past its preferred lifetime a route is still valid, and keeps 0 for it.
std::optional<RouteLifetimes> remaining_lifetimes(RouteLifetimes read, std::chrono::seconds elapsed);

}  // namespace common
