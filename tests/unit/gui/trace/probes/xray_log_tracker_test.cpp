#include "gui/trace/probes/xray_log_tracker.h"

#include <gtest/gtest.h>

#include "common/utf.h"
#include "gui/trace/text/scan.h"
#include "tests/unit/support/temporary_folders.h"

namespace trace {
namespace {

class XrayLogTracker : public testing::Test {
protected:
    // A new trace, which goes on where the last one left off.
    void start_trace() {
        tracker_ = xray_log_tracker(tracker_.position());
        tracker_.set_copy_callback([this](const std::string& text) { copy_ += text; });
        tracker_.open(log_);
    }

    std::string copied() {
        tracker_.poll();
        return std::exchange(copy_, {});
    }

    std::string copied_behind_banner() {
        const std::string text = copied();
        return std::string(after(text, " " + common::to_utf8(log_) + " ===\n").value_or("no banner"));
    }

    test::TemporaryFolder folder_;
    const std::wstring log_ = folder_.file(L"xray.log");
    xray_log_tracker tracker_;

private:
    std::string copy_;
};

TEST_F(XrayLogTracker, CopiesEachLineOnceAcrossTraces) {
    start_trace();
    EXPECT_FALSE(tracker_.is_open());
    test::write_text(log_, "d accepted tcp:a:1 [in -> proxy]\r\nsend packet to udp:a:1\nhalf");
    EXPECT_EQ(copied_behind_banner(), "d accepted tcp:a:1 [in -> proxy]\n");

    test::append_text(log_, " a line\n");
    start_trace();
    EXPECT_EQ(copied(), "half a line\n");
    EXPECT_EQ(tracker_.outbound_of("tcp:a:1"), "proxy");
}

TEST_F(XrayLogTracker, StartsOverWhenTheLogIsCutOrReplaced) {
    test::write_text(log_, "a rather long line\n");
    start_trace();
    copied();
    test::write_text(log_, "shorter\n");
    EXPECT_EQ(copied(), "shorter\n");

    test::write_text(log_, "cut\n");
    start_trace();
    EXPECT_EQ(copied(), "cut\n");

    ASSERT_TRUE(MoveFileW(log_.c_str(), folder_.file(L"old.log").c_str()));
    test::write_text(log_, "a new file\n");
    start_trace();
    EXPECT_EQ(copied_behind_banner(), "a new file\n");
}

TEST_F(XrayLogTracker, PassesOverTheHeadOfALongLogAndOverEndlessLines) {
    test::write_text(log_, "early\n" + std::string(9 << 20, 'x') + "\nlate\n" + std::string(5000, 'y'));
    start_trace();
    test::append_text(log_, "its remainder\nnext\n");
    EXPECT_EQ(copied_behind_banner(), "late\nnext\n");
}

}  // namespace
}  // namespace trace
