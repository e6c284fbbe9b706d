#include <gtest/gtest.h>

#include "gui/runtime/clock_check.h"
#include "gui/runtime/proxy_loop.h"

namespace {

constexpr int64_t kServerSeconds = 1'700'000'000;
constexpr int64_t kTicks = 5'000;

// A reading `elapsed` ms after the sample, on a wall clock that is `ahead` ms ahead of the server's whole seconds.
ClockReading reading(int64_t ahead, int64_t elapsed = 0) {
    return {kServerSeconds * 1000 + elapsed + ahead, kTicks + elapsed};
}

TEST(ClockCheck, TenMinutesOffIsWrong) {
    ClockCheck check;
    EXPECT_EQ(clock_check_evaluate(check, reading(0)).verdict, ClockVerdict::unknown);

    clock_check_set_server_time(check, kServerSeconds, reading(0));
    const ClockEvaluation nearly = clock_check_evaluate(check, reading(600'499, 3'600'000));
    EXPECT_EQ(nearly.verdict, ClockVerdict::correct);
    EXPECT_EQ(nearly.offset_ms, 599'999);
    EXPECT_TRUE(nearly.have_time);
    EXPECT_EQ(clock_check_evaluate(check, reading(600'500)).verdict, ClockVerdict::wrong);
    EXPECT_EQ(clock_check_evaluate(check, reading(-599'500)).verdict, ClockVerdict::wrong);
}

TEST(ClockCheck, TwoBadCertificatesAreReportedOnceUntilTheClockWasRightAgain) {
    ClockCheck check;
    for (int round = 0; round < 2; ++round) {
        clock_check_set_server_time(check, kServerSeconds, reading(0));
        clock_check_note_certificate_failure(check);
        EXPECT_FALSE(clock_check_update(check, reading(0)));

        clock_check_note_certificate_failure(check);
        ClockEvaluation evaluation{.have_time = true};
        EXPECT_TRUE(clock_check_update(check, reading(0), &evaluation));
        EXPECT_FALSE(evaluation.have_time);
        EXPECT_FALSE(clock_check_update(check, reading(0)));
    }
}

TEST(ClockCheck, BurstsOfRejectionsAreReportedAtMostOnceAMinute) {
    ClockCheck check;
    const auto reports = [&](int64_t start, int count, int64_t step) {
        int reported = 0;
        for (int index = 0; index < count; ++index) reported += clock_check_note_rejection(check, start + index * step);
        return reported;
    };
    EXPECT_EQ(reports(0, 40, 527), 0);  // 19 steps take just over 10 s
    EXPECT_EQ(reports(40'000, 19, 0), 0);
    EXPECT_EQ(reports(50'000, 1, 0), 1);
    EXPECT_EQ(reports(109'999, 25, 0), 0);
    EXPECT_EQ(reports(110'000, 25, 0), 1);
}

TEST(ProxyLoop, ReadsAddressesWithBracketsAndPorts) {
    const std::pair<const char*, std::string> cases[] = {
        {"10.0.0.1:443", "10.0.0.1"},
        {"[::ffff:10.0.0.1]:443", "10.0.0.1"},
        {"[fd00::1]", "fd00::1"},
        {"fd00::1:443", "fd00::1:443"},
        {"[fd00::1", ""},
        {"example.org:443", ""},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        const auto address = parse_ip_literal(text);
        EXPECT_EQ(address ? address->text() : "", expected) << text;
    }
}

TEST(ProxyLoop, ReadsAccessLogLines) {
    const std::pair<std::string, std::string> cases[] = {
        {"2024/03/07 09:05:01 from tcp:127.0.0.1:51234 accepted tcp:203.0.113.5:443 [socks -> proxy] [x]",
         "127.0.0.1:51234|203.0.113.5|443|socks -> proxy"},
        {"from [::1]:9 accepted udp:[2001:db8::1]:53\r", "[::1]:9|2001:db8::1|53|"},
        {"xfrom a from 10.0.0.2:9 accepted //example.org:0 [open", "10.0.0.2:9|example.org|0|"},
        {"from a accepted b:1 [" + std::string(128, 't') + "]", "a|b|1|"},
        {"from a accepted b:70000", ""},
        {"from a accepted b:", ""},
        {"from a accepted :1", ""},
        {"from a accepted [::1]", ""},
        {"from a rejected b:1", ""},
        {"from " + std::string(64, 'a') + " accepted b:1", ""},
    };
    for (const auto& [line, expected] : cases) {
        const auto entry = parse_xray_access_line(line);
        const std::string fields = !entry ? ""
                                          : entry->source + "|" + entry->destination_host + "|" +
                                                std::to_string(entry->destination_port) + "|" + entry->tag;
        EXPECT_EQ(fields, expected) << line;
    }
}

TEST(ProxyLoop, ALoopGoesFromThisComputerToAVpnServer) {
    ProxyLoopState state;
    EXPECT_TRUE(proxy_loop_add_server_address(state, "203.0.113.5"));
    EXPECT_FALSE(proxy_loop_add_server_address(state, "::ffff:203.0.113.5"));
    for (int host = 0; host <= 64; ++host) {
        EXPECT_EQ(proxy_loop_add_local_address(state, "10.0.0." + std::to_string(host)), host < 64);
    }
    for (const char* source : {"127.8.9.10:5000", "[::1]:5000", "10.0.0.63:5000"}) {
        EXPECT_TRUE(proxy_loop_is_loop_entry(state, {source, "203.0.113.5"})) << source;
        EXPECT_FALSE(proxy_loop_is_loop_entry(state, {source, "203.0.113.6"})) << source;
    }
    EXPECT_FALSE(proxy_loop_is_loop_entry(state, {"10.0.0.64:5000", "203.0.113.5"}));
}

TEST(ProxyLoop, TheFifthRequestWithinTenSecondsIsReportedOncePerReset) {
    ProxyLoopState state;
    for (int round = 0; round < 2; ++round) {
        for (const int time : {0, 1'000, 2'000, 3'000, 10'001}) EXPECT_FALSE(proxy_loop_note_request(state, time));
        EXPECT_TRUE(proxy_loop_note_request(state, 11'000));
        EXPECT_FALSE(proxy_loop_note_request(state, 11'001));
        EXPECT_EQ(state.loop_requests, 7u);
        proxy_loop_reset(state);
    }
}

}  // namespace
