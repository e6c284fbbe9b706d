#include "gui/trace/recording/recorder.h"

#include <gtest/gtest.h>

#include <system_error>

#include "tests/unit/support/temporary_folders.h"

namespace trace {
namespace {

// A recorder that follows a drovel log, and whose runs begin only when the test lets them.
class Recorder : public testing::Test {
protected:
    recorder_platform platform() {
        return {
            .create_wake_event =
                [this] {
                    if (events_to_refuse_ > 0 && events_to_refuse_--) return common::Handle();
                    return recorder_platform{}.create_wake_event();
                },
            .start_thread =
                [this](std::function<void()> run) {
                    ++threads_asked_;
                    if (threads_to_refuse_ > 0 && threads_to_refuse_--) {
                        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
                    }
                    return recorder_platform{}.start_thread(std::move(run));
                },
        };
    }

    size_t headers_in_copy() const {
        const std::string copy = test::read_text(copy_);
        size_t count = 0;
        for (size_t at = copy.find(kHeader); at != copy.npos; at = copy.find(kHeader, at + 1)) ++count;
        return count;
    }

    static constexpr char kHeader[] = "=== Connectivity trace started";
    test::TemporaryFolder folder_;
    const std::wstring log_ = folder_.file(L"drovel-engine.log");
    const std::wstring copy_ = folder_.file(L"drovel.log");
    const recorder_config config_{.drovel_log = log_};
    int events_to_refuse_ = 0;
    int threads_to_refuse_ = 0;
    int threads_asked_ = 0;
    recorder recording_{[](const std::string&) {}, copy_, platform()};
};

TEST_F(Recorder, ARunWhoseThreadCannotStartWritesNoHeader) {
    test::write_text(log_, "a line\n");
    threads_to_refuse_ = 2;
    for (int attempt = 0; attempt < 3; ++attempt) recording_.start(config_, "now");
    EXPECT_EQ(threads_asked_, 3);
    EXPECT_EQ(recording_.take_lines().run, 1u);
    recording_.stop(false);
    EXPECT_EQ(headers_in_copy(), 1u);
    EXPECT_EQ(test::read_text(copy_).find(kHeader), 0u) << "the header comes before the copied lines";
}

TEST_F(Recorder, AStartWithoutItsWakeEventFailsWithoutAThread) {
    events_to_refuse_ = 1;
    recording_.start(config_, "now");
    EXPECT_EQ(threads_asked_, 0);
    EXPECT_EQ(recording_.take_lines().run, 0u);
    recording_.append("nothing is copied yet\n");
    EXPECT_EQ(test::read_text(copy_), "");

    recording_.start(config_, "later");
    EXPECT_EQ(recording_.take_lines().run, 1u);
    recording_.stop(false);
    EXPECT_EQ(headers_in_copy(), 1u);
}

}  // namespace
}  // namespace trace
