#include "gui/runtime/time_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace std::chrono_literals;

namespace {

constexpr int64_t kSeconds = 1'709'802'301;  // 2024-03-07 09:05:01 UTC
constexpr TimeValue kMoment = kSeconds * kTimeValuesPerSecond + 429'999;

void set_zone(const char* assignment) {
    putenv(const_cast<char*>(assignment));
    tzset();
}

TEST(TimeText, WritesLocalTimeWithItsOffset) {
    set_zone("TZ=NST3:30");
    EXPECT_EQ(format_time(kMoment, true, ' ', false), "2024-03-07 05:35:01.042");
    EXPECT_EQ(format_time(kMoment, false, 'T', true), "2024-03-07T05:35:01-03:30");
    EXPECT_EQ(format_time_utc(kMoment, true, ' '), "2024-03-07 09:05:01.042");
    set_zone("TZ=CET-1");
    EXPECT_EQ(format_time(kMoment, false, 'T', true), "2024-03-07T10:05:01+01:00");

    set_zone("TZ=UTC0");
    EXPECT_EQ(format_time(-kTimeValuesPerSecond, false, ' ', false), "1969-12-31 23:59:59");
    for (const TimeValue extreme : {INT64_MIN, INT64_MAX}) EXPECT_NE(format_time(extreme, true, ' ', true), "");
}

TEST(TimeText, RoundsDurationsToMinutes) {
    const std::pair<std::chrono::milliseconds, std::string> cases[] = {
        {29'999ms, "less than a minute"},
        {30s, "1 minute"},
        {3'569s, "59 minutes"},
        {3'570s, "1 hour"},
        {-90min, "1 hour 30 minutes"},
        {121min, "2 hours 1 minute"},
        {2'879min, "47 hours 59 minutes"},
        {172'770s, "2 days"},
        {60h, "3 days"},
    };
    for (const auto& [duration, text] : cases) EXPECT_EQ(format_duration(duration), text);
}

TEST(TimeText, ReadsPlainTimesAsUtc) {
    EXPECT_EQ(parse_time("2024-03-07 09:05:01 +0200"), kSeconds * kTimeValuesPerSecond);
    EXPECT_EQ(parse_time_seconds("2024-3-7 9:05:01"), kSeconds);
    for (const char* text : {"", "2024-03-07", "2024-03-07 09:05", "07.03.2024 09:05:01", "2024-13-07 09:05:01"}) {
        EXPECT_EQ(parse_time(text), 0) << text;
    }
}

TEST(TimeText, ReadsOnlyTheFixedHttpDateForm) {
    EXPECT_EQ(parse_http_date(" Sun, 06 Nov 1994 08:49:37 GMT\t"), 784'111'777);
    EXPECT_EQ(parse_http_date("Xyz, 29 Feb 2000 23:59:60 GMT"), 951'868'800);
    for (const char* text :
         {"", "Sun, 06 nov 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37", "Sun, 6 Nov 1994 08:49:37 GMT",
          "Sun, 29 Feb 1900 08:49:37 GMT", "Sun, 06 Nov 1994 24:00:00 GMT", "Sun, 06 Nov 1994 08:49:37 GMT x"}) {
        EXPECT_EQ(parse_http_date(text), std::nullopt) << text;
    }
}

TEST(TimeText, ReadsTimestamps) {
    const std::pair<const char*, int64_t> cases[] = {
        {" 253402300799\r\n", 253'402'300'799},
        {"2024-02-29T12:00:00+01:00", 1'709'204'400},
        {"2024-02-29t12:00:00.123456+0100", 1'709'204'400},
        {"2024-02-29 10:00-01", 1'709'204'400},
        {"2024-01-01 10:00Z", 1'704'103'200},
        {"2024-01-01", 1'704'067'200},
        {"0000-01-01", -62'167'219'200},
    };
    for (const auto& [text, seconds] : cases) EXPECT_EQ(parse_timestamp_text(text), seconds) << text;
    for (const char* text : {"", "-5", "253402300800", "99999999999999999999", "2023-02-29", "2024-1-01", "2024-01-01T",
                             "2024-01-01T10:00:00.", "2024-01-01T10:00Zx",
                             "2024-01-01T10:00+01:", "2024-01-01T10:00+24", "9999-12-31T23:59:59-00:01"}) {
        EXPECT_EQ(parse_timestamp_text(text), std::nullopt) << text;
    }
}

}  // namespace
