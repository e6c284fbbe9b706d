// What a unit test of the GUI needs around it: threads for the queues, a main thread, a log and error boxes.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/runtime/dispatch_queue.h"
#include "gui/runtime/notification_center.h"

namespace test {

// Once per process: sets the queues' hooks, makes the Logger (without its file) and records error boxes in place of
// showing them. Main-queue jobs run on that queue's own worker, so no test has to pump messages.
void start_runtime();

// Polls the condition; false only after a limit that an overloaded machine does not reach.
[[nodiscard]] bool eventually(const std::function<bool()>& condition);

// Returns when the jobs queued so far on a serial queue have run.
void drain(dispatch_queue& queue);

// Lets that much time pass for every armed timer, and queues the handlers of those that are then due.
void skip_time(std::chrono::milliseconds time);

// The log's lines without their time stamps, in UTF-8, each ended by "\n".
std::string log_text();
bool log_contains(std::string_view part);

struct ErrorBox {
    std::string title;
    std::string text;
};
std::vector<ErrorBox> error_boxes();

// What fatal_error_exit throws in a test; what() is the title, ": " and the text.
struct FatalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Counts the posts of one notification while it lives.
class NotificationCounter {
public:
    explicit NotificationCounter(const char* name) : observation_(name, [this](Notification) { ++count_; }) {}

    int count() const { return count_; }

private:
    std::atomic<int> count_ = 0;
    Observation observation_;
};

// Starts the runtime, with an empty log and no error boxes.
class RuntimeTest : public ::testing::Test {
protected:
    RuntimeTest();
};

}  // namespace test
