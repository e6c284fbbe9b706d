#include <gtest/gtest.h>

#include "common/text.h"
#include "common/utf.h"
#include "tools/twinrun/options.h"
#include "tools/twinrun/stop_patience.h"

namespace twinrun {
namespace {

using namespace std::chrono_literals;

auto parse(std::string_view line) {
    std::vector<std::wstring> arguments;
    for (const std::string_view word : common::words(line)) arguments.push_back(common::to_wide(word));
    return parse_options(arguments);
}

TEST(Options, ComeInEitherOrderAndOnlyTheFirstSeparatorCounts) {
    for (const char* line : {"--wait-endpoint [::1]:1080x --child2-log log a 1 -- b -- 2",
                             "--child2-log log --wait-endpoint ::1:+1080 a 1 -- b -- 2"}) {
        const auto options = std::get<Options>(parse(line));
        EXPECT_EQ(options.wait_endpoint->address.text(), "::1");
        EXPECT_EQ(options.wait_endpoint->port, 1080);
        EXPECT_EQ(options.child2_log, L"log");
        EXPECT_EQ(options.first, (Command{L"a", L"1"}));
        EXPECT_EQ(options.second, (Command{L"b", L"--", L"2"}));
    }
    EXPECT_EQ(std::get<Options>(parse("--child2-log x --child2-log y -- b")).first, (Command{L"--child2-log", L"y"}));
}

TEST(Options, EachMistakeHasItsText) {
    EXPECT_EQ(std::get<std::string>(parse("--child2-log log a --")), "Error: at least 4 arguments required");
    for (const char* line : {"a b c", "-- a b", "a b --"}) {
        EXPECT_EQ(std::get<std::string>(parse(line)), "Error: invalid argument layout, missing binaries or '--'");
    }
    for (const std::string value : {"localhost:80", "1.2.3.4", ":80", "1.2.3.4:0", "1.2.3.4:65536", "1.2.3.4:x"}) {
        EXPECT_EQ(std::get<std::string>(parse("--wait-endpoint " + value + " a -- b")),
                  "Error: invalid --wait-endpoint '" + value + "'");
    }
}

TEST(StopPatience, AGrowingLogEarnsMoreTimeUpToTheLimit) {
    StopPatience patience(true, 100);
    EXPECT_EQ(patience.time_left(19s, 100), 1s);
    EXPECT_EQ(patience.time_left(19s, 101), 20s);
    EXPECT_EQ(patience.time_left(39s, 101), 0s);
    EXPECT_EQ(patience.time_left(55s, 102), 5s);
    EXPECT_EQ(StopPatience(false, 0).time_left(4s, 1), 1s);
}

}  // namespace
}  // namespace twinrun
