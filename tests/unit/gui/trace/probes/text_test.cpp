#include <gtest/gtest.h>

#include <climits>

#include "gui/trace/text/endpoint.h"
#include "gui/trace/text/figures.h"
#include "gui/trace/text/line_splitter.h"
#include "gui/trace/text/scan.h"

namespace trace {
namespace {

TEST(TraceText, NumbersSaturateAndAreFinite) {
    EXPECT_EQ(leading_integer("  -58 dBm"), -58);
    EXPECT_EQ(leading_integer("dBm"), 0);
    EXPECT_EQ(leading_integer("99999999999999999999999"), INT_MAX);
    EXPECT_EQ(leading_integer("-99999999999"), INT_MIN);
    EXPECT_EQ(leading_percentage("4000000000%"), 100);
    EXPECT_EQ(leading_number("1.2.3"), 1.2);
    for (const char* text : {"inf", "nan", "1e999", "", "ms"}) EXPECT_FALSE(leading_number(text)) << text;
}

TEST(TraceText, FiguresChangeTheirFormAtTheLimits) {
    const std::pair<std::string, std::string> cases[] = {{round_ms_text(9.4), "9.4"},
                                                         {round_ms_text(9.96), "10.0"},
                                                         {round_ms_text(12.5), "13"},
                                                         {format_size(999), "999 B"},
                                                         {format_size(999'999), "1000.0 kB"},
                                                         {format_size(1'000'000), "1.0 MB"},
                                                         {format_seconds(-2), "0.0 s"},
                                                         {format_seconds(10), "10 s"},
                                                         {format_short_duration(0.25), "250 ms"},
                                                         {format_packets(1, 48), "1 packet (48 B)"},
                                                         {format_packets(0, 0), "0 packets (0 B)"}};
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(TraceText, EndpointsNeedBracketsAroundIpv6) {
    EXPECT_EQ(split_endpoint(endpoint_text("::1", 1080)), (endpoint{"::1", 1080}));
    EXPECT_EQ(split_endpoint("example.org:99999"), (endpoint{"example.org", 99999}));
    for (const char* text : {"::1:1080", ":80", "host:", "host:123456", "[::1]", "host"}) {
        EXPECT_FALSE(split_endpoint(text)) << text;
    }
    EXPECT_TRUE(parse_host_address("[2001:db8::1]"));
    for (const char* text : {"[]", "example", "[192.0.2.1]", "fe80::1%3"})
        EXPECT_FALSE(parse_host_address(text)) << text;
}

TEST(LineSplitter, DropsAllOfAnOverlongLine) {
    line_splitter splitter(8);
    std::vector<std::string> lines;
    for (const char* bytes : {"one\r\n\r\ntw", "o\nfar too long", " and its", " rest\nthree\n"}) {
        splitter.feed(bytes, [&](std::string_view line, size_t) { lines.emplace_back(line); });
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three"}));
}

}  // namespace
}  // namespace trace
