#include "gui/connection/network/survey.h"

#include <gtest/gtest.h>

namespace {

common::IpAddress ip(std::string_view text) {
    return common::IpAddress::parse(text).value();
}

const SurveyedAdapter kCable{1, "Ethernet", "Intel", false, {{ip("fe80::1")}, {ip("10.0.0.2")}}, {ip("10.0.0.53")}};
const SurveyedAdapter kWifi{2, "Wi-Fi", "", false, {{ip("10.1.0.2")}}, {ip("10.1.0.53"), ip("fec0:0:0:ffff::1")}};
const SurveyedAdapter kTunnel{3, "Local Area", "Wintun Tunnel", false, {{ip("10.8.0.2")}}, {ip("10.8.0.1")}};
const SurveyedAdapter kWithoutLease{1, "Ethernet", "", false, {{ip("169.254.3.4")}}};

const SurveyedRoute kByCable{1, 0, ip("10.0.0.1"), 25};
const SurveyedRoute kByWifi{2, 0, ip("10.1.0.1"), 50};
const SurveyedRoute kByTunnel{3, 0, ip("10.8.0.1"), 1};
const SurveyedRoute kToServer{1, 32, ip("10.0.0.1"), 25};

const Uplink kCableUplink{1, "Ethernet", "10.0.0.2", "10.0.0.1"};
const Uplink kWifiUplink{2, "Wi-Fi", "10.1.0.2", "10.1.0.1"};

TEST(NetworkSurvey, FindsThePhysicalUplink) {
    const struct {
        const char* what;
        NetworkSurvey survey;
        Uplink previous;
        Uplink expected;
    } cases[] = {
        {"the lowest metric", {{kWifi, kCable}, {kByWifi, kByCable}}, kWifiUplink, kCableUplink},
        {"a tie changes nothing", {{kWifi, kCable}, {kByCable, {2, 0, ip("10.1.0.1"), 25}}}, kWifiUplink, kWifiUplink},
        {"a route of an adapter that is down", {{kWifi}, {kByCable, kByWifi}}, kCableUplink, kWifiUplink},
        {"no lease", {{kWithoutLease}, {kByCable}}, kCableUplink, {}},
        {"no default route", {{kCable, kTunnel}, {kToServer}}, kCableUplink, {}},
        {"a tunnel outbids it", {{kTunnel, kCable}, {kByTunnel, kByCable}}, {}, kCableUplink},
        {"a tunnel replaced it", {{kTunnel, kCable}, {kByTunnel}}, kCableUplink, kCableUplink},
        {"a tunnel replaced it long ago", {{kTunnel, kCable}, {kByTunnel, kToServer}}, {}, kCableUplink},
        {"unplugged beneath a tunnel", {{kTunnel}, {kByTunnel, kToServer}}, kCableUplink, {}},
        {"a link without a gateway", {{kCable}, {{1, 0, ip("0.0.0.0"), 1}}}, {}, {1, "Ethernet", "10.0.0.2", ""}},
    };
    for (const auto& each : cases) {
        const NetworkSnapshot snapshot = describe_network(each.survey, {.ipv4 = each.previous});
        EXPECT_EQ(snapshot.ipv4, each.expected) << each.what;
        EXPECT_EQ(snapshot.is_internet_available(), each.expected.is_usable()) << each.what;
    }
}

TEST(NetworkSurvey, ANewPrivacyAddressIsNoChange) {
    NetworkSurvey survey{{{1, "Wi-Fi", "", false, {{ip("2001:db8::a"), true}}}}, {{1, 0, ip("fe80::1"), 1}}};
    const NetworkSnapshot first = describe_network(survey, {});
    EXPECT_EQ(first.ipv6, (Uplink{1, "Wi-Fi", "2001:db8::a", "fe80::1"}));

    survey.adapters[0].addresses = {{ip("2001:db8::b"), true}, {ip("2001:db8::a"), true}, {ip("2001:db8::1")}};
    EXPECT_EQ(describe_network(survey, first).ipv6, first.ipv6);
    EXPECT_EQ(describe_network(survey, {}).ipv6.address, "2001:db8::1");
}

TEST(NetworkSurvey, AKillSwitchBesideAnIpv4TunnelTakesNoUplinkAway) {
    SurveyedAdapter cable = kCable;
    cable.addresses.push_back({ip("2001:db8::2")});
    const NetworkSnapshot before = describe_network({{cable}, {kByCable, {1, 0, ip("fe80::1"), 1}}}, {});
    const NetworkSnapshot after = describe_network({{cable, kTunnel}, {{3, 1, ip("10.8.0.1"), 1}}}, before);
    EXPECT_TRUE(after.ipv4.is_usable() && after.ipv6.is_usable());
    EXPECT_TRUE(after.ipv4 == before.ipv4 && after.ipv6 == before.ipv6);
}

// The tunnel has failed and the kill switch has taken the IPv4 default, not yet the IPv6 one: the computer still
// reads as online, and the loss of the one family is what tells the connection that the tunnel failed.
TEST(NetworkSurvey, AKillSwitchThatHasTakenOneFamilysDefaultLosesAnUplink) {
    SurveyedAdapter cable = kCable;
    cable.addresses.push_back({ip("2001:db8::2")});
    const SurveyedRoute ipv6_by_cable{1, 0, ip("fe80::1"), 1};
    const NetworkSnapshot before = describe_network({{cable}, {kByCable, ipv6_by_cable}}, {});
    ASSERT_TRUE(before.ipv4.is_usable() && before.ipv6.is_usable());
    const NetworkSnapshot guarded = describe_network({{cable, kTunnel}, {kByTunnel, kToServer, ipv6_by_cable}}, before);
    EXPECT_FALSE(loses_an_uplink(before, guarded));

    const NetworkSnapshot struck = describe_network({{cable}, {kToServer, ipv6_by_cable}}, guarded);
    EXPECT_TRUE(struck.is_internet_available());
    EXPECT_TRUE(loses_an_uplink(guarded, struck));
    EXPECT_FALSE(loses_an_uplink(struck, guarded));
    const NetworkSnapshot ipv6_struck = describe_network({{cable}, {kByCable, kToServer}}, guarded);
    EXPECT_TRUE(ipv6_struck.ipv4.is_usable() && loses_an_uplink(guarded, ipv6_struck));
    EXPECT_TRUE(loses_an_uplink(struck, describe_network({{cable}, {kToServer}}, struck)));
}

TEST(NetworkSurvey, ATunnelLeadsTheNameServersAndIsNotShared) {
    const NetworkSnapshot snapshot = describe_network({{kWifi, kCable, kTunnel, kWifi}, {kByCable, kByTunnel}}, {});
    EXPECT_EQ(snapshot.dns_servers, (std::vector<std::string>{"10.8.0.1", "10.0.0.53", "10.1.0.53"}));
    EXPECT_EQ(snapshot.shareable_addresses(),
              (std::vector<ShareableAddress>{{"Wi-Fi", "10.1.0.2"}, {"Ethernet", "10.0.0.2"}}));
}

}  // namespace
