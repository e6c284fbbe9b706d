#include "common/route_lifetimes.h"

#include <gtest/gtest.h>

namespace common {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kForever = RouteLifetimes::kForever;

TEST(RouteLifetimes, WhatIsLeftAfterAWhile) {
    struct Case {
        RouteLifetimes read;
        std::chrono::seconds elapsed;
        std::optional<RouteLifetimes> left;
    };
    const Case cases[] = {
        {{kForever, kForever}, 100'000s, RouteLifetimes{kForever, kForever}},  // made by hand: for ever
        {{1800, 1800}, 0s, RouteLifetimes{1800, 1800}},
        {{1800, 1800}, 600s, RouteLifetimes{1200, 1200}},  // a router advertisement's default
        {{1800, 600}, 900s, RouteLifetimes{900, 0}},       // no longer preferred, still valid
        {{kForever, 600}, 900s, RouteLifetimes{kForever, 0}},
        {{300, kForever}, 100s, RouteLifetimes{200, 200}},  // never preferred longer than valid
        {{1800, 1800}, 1799s, RouteLifetimes{1, 1}},
        {{1800, 1800}, 1800s, std::nullopt},  // run out: not to be put back
        {{1800, 1800}, 90'000s, std::nullopt},
        {{0, 0}, 0s, std::nullopt},
        {{1800, 1800}, -60s, RouteLifetimes{1800, 1800}},  // the clock was set back
    };
    for (const auto& [read, elapsed, left] : cases) {
        EXPECT_EQ(remaining_lifetimes(read, elapsed), left)
            << read.valid << " " << read.preferred << " " << elapsed.count();
    }
}

}  // namespace
}  // namespace common
