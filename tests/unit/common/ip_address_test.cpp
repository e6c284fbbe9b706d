#include "common/ip_address.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(IpAddress, PrintsWhatItReadInCanonicalForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"192.0.2.1", "192.0.2.1"},
        {"::", "::"},
        {"1::", "1::"},
        {"2001:0DB8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},
        {"1:0:3:4:5:6:7:8", "1:0:3:4:5:6:7:8"},
        {"::ffff:c000:201", "::ffff:192.0.2.1"},
        {"64:ff9b::192.0.2.1", "64:ff9b::c000:201"},
    };
    for (const auto& [given, canonical] : cases) EXPECT_EQ(IpAddress::parse(given).value().text(), canonical);
}

TEST(IpAddress, RefusesAnythingButAWholeLiteral) {
    for (const char* text : {"", "1.2.3", "1.2.3.256", "01.2.3.4", "1.2.3.4 ", ":::", "1::2::3", "[::1]", "fe80::1%2",
                             "1:2:3:4:5:6:7", "1:2:3:4::5:6:7:8", "00001::", "1.2.3.4::", ":1::"}) {
        EXPECT_FALSE(IpAddress::parse(text)) << text;
    }
}

TEST(IpAddress, NetworksMatchByBitsWithinOneFamily) {
    const IpAddress network = *IpAddress::parse("172.16.0.0");
    EXPECT_TRUE(IpAddress::parse("172.31.255.255")->is_in(network, 12));
    EXPECT_FALSE(IpAddress::parse("172.32.0.0")->is_in(network, 12));
    EXPECT_FALSE(IpAddress::parse("::1")->is_in(network, 0));
}

}  // namespace
}  // namespace common
