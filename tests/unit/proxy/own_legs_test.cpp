// Which accepted connections the DNS service takes for the other ends of its own relays.
#include <optional>

#include <gtest/gtest.h>

#include "proxy/dns/own_legs.h"

namespace drovel {
namespace {

SocketAddress at(const char* ip, uint16_t port) {
    return {*IpAddress::parse(ip), port};
}

const SocketAddress kListener = at("127.0.0.1", 16053);
const SocketAddress kLeg = at("127.0.0.1", 40001);

TEST(OwnLegs, OnlyAnOpenLegsOtherEndIsOwn) {
    std::optional<OwnLeg> leg;
    leg.emplace(ConnectionEnds{kLeg, kListener});
    const struct {
        const char* connection;
        SocketAddress peer;
        SocketAddress local;
        bool own;
    } rows[] = {
        {"the leg's other end", kLeg, kListener, true},
        {"its ends as the leg sees them", kListener, kLeg, false},
        {"another port of the same address", at("127.0.0.1", 40002), kListener, false},
        {"the same port of another loopback address", at("127.0.0.2", 40001), kListener, false},
        {"the same peer on another listener", kLeg, at("127.0.0.1", 16054), false},
        {"the leg through a dual-stack listener", at("::ffff:127.0.0.1", 40001), at("::ffff:127.0.0.1", 16053), true},
    };
    for (const auto& row : rows) EXPECT_EQ(OwnLeg::is_other_end(row.peer, row.local), row.own) << row.connection;

    leg.reset();
    EXPECT_FALSE(OwnLeg::is_other_end(kLeg, kListener)) << "once the leg is closed, another program may take its port";
}

TEST(OwnLegs, TwoLegsAreKnownApart) {
    std::optional<OwnLeg> first(std::in_place, ConnectionEnds{kLeg, kListener});
    const OwnLeg second(ConnectionEnds{at("::1", 40001), at("::1", 16053)});
    first.reset();
    EXPECT_FALSE(OwnLeg::is_other_end(kLeg, kListener));
    EXPECT_TRUE(OwnLeg::is_other_end(at("::1", 40001), at("::1", 16053)));
}

}  // namespace
}  // namespace drovel
