// A HelperApp with a scripted helper at the other end of its pipe, and a clock that the test can push on.
#pragma once

#include <future>

#include "gui/helperclient/helper_app.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/product.h"
#include "gui/settings/lifecycle.h"
#include "tests/unit/gui/helperclient/fake_shell.h"
#include "tests/unit/gui/helperclient/scripted_helper.h"
#include "tests/unit/support/runtime_fixture.h"
#include "tests/unit/support/temporary_folders.h"

#define EXPECT_LOGGED(text) EXPECT_TRUE(test::eventually([&] { return test::log_contains(text); })) << test::log_text()

namespace test {

using namespace std::chrono_literals;
using ipc::HelperCommand;
using ipc::HelperEvent;
using ipc::HelperStatus;
using Failure = HelperApp::AvailabilityFailure;

inline const std::string kClaimSequence =
    "VERSION GET_OWNER SET_LOG_PATH SET_LOG_LEVEL SET_TMP_DIR SET_MAX_CON TELL_HALTMERE";
inline constexpr ipc::OwnerInfo kOtherUser{.owner_present = 1, .library_owned = 1};

inline size_t times_logged(std::string_view part) {
    const std::string text = log_text();
    size_t count = 0;
    for (size_t at = text.find(part); at != text.npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class HelperAppTest : public RuntimeTest {
protected:
    HelperAppTest() { register_setting_defaults(); }

    ~HelperAppTest() override {
        // A job on the probe queue may hold the HelperApp a little longer.
        application_quitting = true;
        helper.reset();
        const std::weak_ptr<int> hooks = std::exchange(hooks_alive_, nullptr);
        app.reset();
        EXPECT_TRUE(eventually([&] { return hooks.expired(); }));
        application_quitting = false;
        settings_release_all();
    }

    // Leaves no trace of the initialisation in the record or the log.
    void initialize() {
        ASSERT_TRUE(app->initialize());
        helper->take_names();
        Logger::instance()->clear_lines();
    }

    void push_clock(std::chrono::milliseconds time) { clock_ += time.count(); }

    // The clock jumps by this much at each reading.
    void hurry_clock(std::chrono::milliseconds step) { step_ = step.count(); }

private:
    HelperApp::Hooks hooks() {
        return {.on_command_timeout = [this, alive = hooks_alive_] { ++timeouts; },
                .now = [this] { return HelperApp::Clock::time_point(std::chrono::milliseconds(clock_ += step_)); }};
    }

    TemporaryDataFolders folders_;
    std::shared_ptr<int> hooks_alive_ = std::make_shared<int>();
    std::atomic<int64_t> clock_ = 0;
    std::atomic<int64_t> step_ = 0;

protected:
    std::atomic<int> timeouts = 0;
    FakeShell shell;
    NotificationCounter state_changes{kHelperStateChanged};
    std::optional<ScriptedHelper> helper{std::in_place};
    std::shared_ptr<HelperApp> app = HelperApp::create(hooks());
};

}  // namespace test
