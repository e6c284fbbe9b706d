#include <thread>

#include "common/text.h"
#include "gui/runtime/file_watcher.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"
#include "tests/unit/support/runtime_fixture.h"
#include "tests/unit/support/temporary_folders.h"

using namespace std::chrono_literals;
using test::append_text;
using test::eventually;
using test::write_text;

namespace {

class FollowedFile : public test::RuntimeTest {
protected:
    FollowedFile() { logger_.disable_file_logging(); }

    // Records the complete lines, as the engines' log relay takes them, after the label of the watch.
    FileConsumer consumer(std::string label = {}) {
        return [this, label](Bytes& bytes) {
            ++reads_;
            keep_complete_lines(bytes);
            record(label + std::string(common::as_text(bytes)));
        };
    }

    // Records each matching line in brackets.
    FileTrigger trigger(std::string text, bool go_on = true) {
        return {std::move(text), [this, go_on](const std::string&, const std::string& line) {
                    record("[" + line + "]");
                    return go_on;
                }};
    }

    void record(const std::string& text) {
        const std::lock_guard lock(mutex_);
        record_ += text;
    }

    std::string recorded() {
        const std::lock_guard lock(mutex_);
        return record_;
    }

    std::string recorded_once_it_ends_with(const std::string& end) {
        EXPECT_TRUE(eventually([&] { return recorded().ends_with(end); }));
        return recorded();
    }

    // A line that arrives in two writes, then a rewritten, shorter file.
    void expect_each_line_and_trigger_once() {
        append_text(path_, "first\nConnection re");
        EXPECT_EQ(recorded_once_it_ends_with("first\n"), "first\n");
        EXPECT_TRUE(logger_.is_monitoring(path_));

        logger_.append_and_notify({L"logging goes on"});
        std::this_thread::sleep_for(100ms);
        EXPECT_LT(reads_, 100) << "the unfinished line is read over and over";

        append_text(path_, "set\n");
        EXPECT_EQ(recorded_once_it_ends_with("]"), "first\nConnection reset\n[Connection reset]");
        write_text(path_, "anew\n");
        EXPECT_EQ(recorded_once_it_ends_with("anew\n"), "first\nConnection reset\n[Connection reset]anew\n");
    }

    test::TemporaryFolder folder_;
    const std::wstring path_ = folder_.file(L"engine.log");
    std::mutex mutex_;
    std::string record_;
    std::atomic<int> reads_ = 0;
    Logger logger_;
};

TEST_F(FollowedFile, AWatchDeliversEachLineAndTriggerOnce) {
    logger_.monitor_file_filtered(path_, consumer(), trigger("Connection reset"));
    EXPECT_FALSE(logger_.is_monitoring(path_));
    expect_each_line_and_trigger_once();
}

TEST_F(FollowedFile, AMonitorDeliversEachLineAndTriggerOnce) {
    logger_.add_file_monitor(path_, consumer(), {trigger("Connection reset")});
    expect_each_line_and_trigger_once();
    EXPECT_EQ(logger_.remove_file_monitor(path_), 1u);
    EXPECT_FALSE(logger_.is_monitoring(path_));
}

TEST_F(FollowedFile, ATriggerThatDeclinesEndsTheMatchingOfThatReadOnly) {
    FileTail tail(path_, consumer(), {trigger("a"), trigger(""), trigger("b", false), trigger("c")});
    write_text(path_, "c\nb1\r\na\nb2\n");
    EXPECT_TRUE(tail.read_appended());
    append_text(path_, "c\n");
    EXPECT_TRUE(tail.read_appended());
    EXPECT_FALSE(tail.read_appended());
    EXPECT_EQ(recorded(), "c\nb1\r\na\nb2\n[a][b1\r]c\n[c]");
}

TEST_F(FollowedFile, ARestartedWatchGetsTheNewTriggersAndTheStoppedOneNothing) {
    logger_.monitor_file(path_, [](Bytes&) { ADD_FAILURE() << "a stopped watch was called"; });
    logger_.stop_monitoring_file(path_);
    logger_.monitor_file(path_, consumer());
    logger_.add_trigger(path_, trigger("PUSH"));
    append_text(path_, "PUSH\n");
    EXPECT_EQ(recorded_once_it_ends_with("]"), "PUSH\n[PUSH]");
}

TEST_F(FollowedFile, EachWatchOfAFolderReadsItsOwnGrowthOnceAndATriggerJoinsTheFirstOfItsPath) {
    const std::wstring neighbour = folder_.file(L"helper.log");
    logger_.monitor_file(path_, consumer());
    logger_.monitor_file(path_, consumer("second: "));
    logger_.monitor_file(neighbour, consumer());
    logger_.add_trigger(path_, trigger("engine"));

    append_text(neighbour, "helper\n");
    EXPECT_EQ(recorded_once_it_ends_with("helper\n"), "helper\n");
    append_text(path_, "engine\n");
    EXPECT_TRUE(eventually([&] { return reads_ == 3; }));
    std::this_thread::sleep_for(300ms);  // for reads that should not come
    EXPECT_EQ(reads_, 3);
    // A pass over the folder's watches that is still under way when the line comes finds it in the second watch first.
    const std::string text = recorded();
    EXPECT_TRUE(text == "helper\nengine\n[engine]second: engine\n" ||
                text == "helper\nsecond: engine\nengine\n[engine]")
        << text;
}

TEST_F(FollowedFile, AConsumerMayStopItsOwnWatch) {
    std::atomic<bool> stopped = false;
    const auto stop = [&](Bytes&) {
        logger_.stop_monitoring_file(path_);
        stopped = true;
    };
    logger_.monitor_file_filtered(path_, stop, trigger("line"));
    append_text(path_, "line\n");
    EXPECT_TRUE(eventually([&] { return stopped.load(); }));
    EXPECT_FALSE(logger_.is_monitoring(path_));
    EXPECT_EQ(recorded(), "");
}

TEST_F(FollowedFile, The64thWatchIsRefusedAndTheOthersWork) {
    for (int file = 1; file < 63; ++file) logger_.monitor_file(folder_.file(std::to_wstring(file)), consumer());
    logger_.monitor_file(path_, consumer());
    logger_.monitor_file(folder_.file(L"64"), consumer());
    ASSERT_EQ(test::error_boxes().size(), 1u);
    EXPECT_EQ(test::error_boxes()[0].text,
              "Can't monitor file " + wstring_to_utf8(folder_.file(L"64")) + ": 4\n\nCode V34A64");

    append_text(path_, "line\n");
    EXPECT_EQ(recorded_once_it_ends_with("\n"), "line\n");
    logger_.stop_monitoring_all();
    EXPECT_FALSE(logger_.is_monitoring(path_));
}

TEST_F(FollowedFile, AMonitorStartsWithThePresentContentsAndReportsAMissingFolder) {
    write_text(path_, "earlier\n");
    logger_.add_file_monitor(path_, consumer());
    EXPECT_EQ(recorded(), "earlier\n");

    logger_.add_file_monitor(L"C:\\missing\\x.log", consumer());
    ASSERT_EQ(test::error_boxes().size(), 1u);
    EXPECT_EQ(test::error_boxes()[0].text, "Failed to monitor file C:\\missing\\x.log\n\nCode V34A64");
}

TEST_F(FollowedFile, TheWatcherPollsAndReportsItsOwnFileComingAndGoing) {
    FW::FileWatcher watcher(path_, [this](const std::wstring&, FW::Event event) {
        if (event == FW::Event::modified) {
            ++reads_;
        } else {
            record(std::to_string(static_cast<int>(event)));
        }
    });
    ASSERT_TRUE(watcher.start());
    watcher.stop();
    ASSERT_TRUE(watcher.start() && watcher.start());
    EXPECT_TRUE(eventually([&] { return reads_ > 0; }));

    write_text(folder_.file(L"other.log"), "text");
    write_text(path_, "text");
    EXPECT_EQ(recorded_once_it_ends_with("0"), "0");
    delete_file(path_);
    EXPECT_EQ(recorded_once_it_ends_with("1"), "01");
}

}  // namespace
