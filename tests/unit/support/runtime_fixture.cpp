#include "tests/unit/support/runtime_fixture.h"

#include <mutex>
#include <thread>

#include "common/text.h"
#include "gui/runtime/dispatch_hooks.h"
#include "gui/runtime/dispatch_timer.h"
#include "gui/runtime/error_report.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"

namespace test {
namespace {

using namespace std::chrono_literals;

class BoxRecorder : public ErrorPresenter {
public:
    void show(const std::wstring& title, const std::wstring& text) override {
        const std::lock_guard lock(mutex);
        boxes.push_back({wstring_to_utf8(title), wstring_to_utf8(text)});
    }

    void show_fatal(const std::wstring& title, const std::wstring& text) override {
        throw FatalError(wstring_to_utf8(title + L": " + text));
    }

    std::mutex mutex;
    std::vector<ErrorBox> boxes;
};

BoxRecorder& box_recorder() {
    static auto& recorder = *new BoxRecorder;
    return recorder;
}

void* create_thread(WorkerEntry entry, void* argument) {
    return new std::thread(entry, argument);
}

void delete_thread(void* record) {
    std::unique_ptr<std::thread>(static_cast<std::thread*>(record))->join();
}

bool starts_with_time_stamp(std::string_view line, size_t length) {
    return line.size() >= length && parse_time(line) != 0;
}

}  // namespace

void start_runtime() {
    if (Logger::instance()) return;
    set_dispatch_main_thread_callback([](dispatch_job* job) { (*job)(); });
    set_dispatch_thread_callbacks(create_thread, delete_thread);
    set_error_presenter(&box_recorder());
    auto* logger = new Logger;
    logger->disable_file_logging();
    Logger::set_instance(logger);
}

bool eventually(const std::function<bool()>& condition) {
    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

void drain(dispatch_queue& queue) {
    dispatch_sync(queue, [] {});
}

void skip_time(std::chrono::milliseconds time) {
    advance_timers(time);
    expire_due_timers();
}

std::string log_text() {
    constexpr size_t kStampLength = std::string_view("2024-03-07 09:05:01.042 ").size();
    const std::string stamped = common::replace_all(wstring_to_utf8(Logger::instance()->copy_log_text()), "\r\n", "\n");
    if (stamped.empty()) return {};

    std::string text;
    for (const std::string& line : split_string(stamped, '\n')) {
        text += line.substr(starts_with_time_stamp(line, kStampLength) ? kStampLength : 0) + '\n';
    }
    return text;
}

bool log_contains(std::string_view part) {
    return common::contains(log_text(), part);
}

std::vector<ErrorBox> error_boxes() {
    const std::lock_guard lock(box_recorder().mutex);
    return box_recorder().boxes;
}

RuntimeTest::RuntimeTest() {
    start_runtime();
    Logger::instance()->clear_lines();
    const std::lock_guard lock(box_recorder().mutex);
    box_recorder().boxes.clear();
}

}  // namespace test
