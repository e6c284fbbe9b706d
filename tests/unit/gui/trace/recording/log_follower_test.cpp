#include "gui/trace/recording/log_follower.h"

#include "common/utf.h"
#include "gui/trace/recording/recorder.h"
#include "tests/unit/gui/trace/line_checks.h"
#include "tests/unit/support/temporary_folders.h"

namespace trace {
namespace {

using test::Lines;

class LogFollower : public testing::Test {
protected:
    Lines step(double now) {
        Lines lines;
        follower_.step(now, [&](std::string_view line) { lines.emplace_back(line); });
        return lines;
    }

    test::TemporaryFolder folder_;
    const std::wstring log_ = folder_.file(L"engine.log");
    log_follower follower_{log_};
};

TEST_F(LogFollower, SurvivesASplitLineATruncationAndARename) {
    EXPECT_EQ(step(0), Lines{});
    test::write_text(log_, "first\r\n\r\nsec");
    EXPECT_EQ(step(1), Lines{"first"});
    test::append_text(log_, "ond\nunfinished");
    EXPECT_EQ(step(1), Lines{"second"});

    test::write_text(log_, "cut\n");
    EXPECT_EQ(step(1), Lines{"cut"});

    ASSERT_TRUE(MoveFileW(log_.c_str(), folder_.file(L"old.log").c_str()));
    test::write_text(log_, "a new file\n");
    EXPECT_EQ(step(2.9), Lines{});
    EXPECT_EQ(step(3), Lines{"a new file"});
}

TEST_F(LogFollower, ReadsOnlyTheTailOfALongBacklog) {
    test::write_text(log_, "early\n" + std::string(5 << 20, 'x') + "\nlate\n");
    EXPECT_EQ(step(0), Lines{"late"});
}

TEST_F(LogFollower, TheRecorderCopiesDrovelsBacklogOnceHoweverOftenItRestarts) {
    const std::wstring copy = folder_.file(L"drovel.log");
    test::write_text(log_, "old line\n[1] Client wrote 5 bytes\n");
    recorder recording([](const std::string&) {}, copy);
    recording.append("too early\n");

    recorder_config config{.drovel_log = log_};
    recording.start(config, "first");
    recording.start(config, "unchanged");
    EXPECT_EQ(recording.take_lines().run, 1u);
    config.tunnel_ipv6 = "2001:db8::2";
    recording.start(config, "second");
    EXPECT_EQ(recording.take_lines().run, 2u);
    recording.stop(true);
    recording.append("the end\n");

    const std::string from = ": " + common::to_utf8(log_) + " ===\n";
    EXPECT_EQ(test::read_text(copy), "=== Connectivity trace started first" + from + "--:--:--.--- old line\n" +
                                         "=== Connectivity trace started second" + from + "the end\n");
    EXPECT_EQ(recording.take_lines().run, 0u);
}

}  // namespace
}  // namespace trace
