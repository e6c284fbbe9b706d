#include "helper/service/library/process.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string_view>
#include <thread>

#include "common/process.h"
#include "common/program_path.h"
#include "common/utf.h"
#include "helper/service/library/config.h"
#include "helper/service/library/process_control.h"
#include "helper/service/library/process_start.h"
#include "tests/unit/helper/service/captured_log.h"

namespace {

using namespace lumrel;
using namespace std::chrono_literals;

const std::string kPuppet = common::to_utf8(common::sibling_path(LR"(..\testing\puppet.exe)"));

TEST(Children, GetEveryArgumentAsItWas) {
    const std::vector<std::string> tricky = {R"(a" "b\)", R"(C:\folder\)", "", "two words", "grüße"};
    std::vector<std::string> arguments = {kPuppet, "exit", "7"};
    arguments.insert(arguments.begin() + 1, tricky.begin(), tricky.end());
    arguments.insert(arguments.end() - 2, "args");
    std::optional<lumrel_process> child = process_exec(arguments);
    ASSERT_TRUE(child);

    for (const std::string& argument : tricky) EXPECT_EQ(process_read_line_blocking(*child, 99), "[" + argument + "]");
    EXPECT_EQ(process_read_line_blocking(*child, 3), "[ar");
    EXPECT_EQ(process_read_line_blocking(*child, 99), "[exit]");
    EXPECT_EQ(process_read_output(*child, 3, 60s), "[7]");
    EXPECT_EQ(process_read_line_blocking(*child, 99), "");
    EXPECT_EQ(process_read_line_blocking(*child, 99), std::nullopt);
    EXPECT_EQ(process_read_output(*child, 99, 0ms), std::nullopt);
    EXPECT_EQ(process_wait_exit_code(*child, 60s), 7u);
}

TEST(Children, DoNotStartOnAChangedCommandLine) {
    const CapturedLog log;
    const std::string long_argument(2048, 'x');
    EXPECT_FALSE(process_exec({kPuppet, long_argument}));
    EXPECT_FALSE(process_exec({kPuppet, std::string("cut\0here", 8)}));
    EXPECT_TRUE(lumrel_eopen({kPuppet, long_argument}));
    EXPECT_FALSE(lumrel_eopen({}));

    EXPECT_FALSE(process_exec({"C:/missing.exe", "x"}));
    EXPECT_TRUE(log.has(R"(Can't execute "C:\missing.exe": error 2 ()"));
    EXPECT_TRUE(log.has(R"(Failed exec line: '"C:/missing.exe" "x"')"));

    const session_user nobody;
    EXPECT_FALSE(process_exec({kPuppet}, {.user = &nobody}));
    EXPECT_TRUE(log.has("can't execute command with user privileges because user is unknown"));
}

session_user this_user() {
    session_user user;
    common::Handle own;
    OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE, own.put());
    DuplicateTokenEx(own.get(), MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, user.token.put());
    return user;
}

// The service's environment names its own folders, and the user's proxy change must see the user's.
TEST(Children, OfTheSessionUserGetTheUsersEnvironment) {
    SetEnvironmentVariableW(L"LUMREL_SERVICE_ONLY", L"1");
    const session_user user = this_user();
    std::optional<lumrel_process> as_service = process_exec({kPuppet, "env", "LUMREL_SERVICE_ONLY"});
    std::optional<lumrel_process> as_user = process_exec({kPuppet, "env", "LUMREL_SERVICE_ONLY"}, {.user = &user});
    SetEnvironmentVariableW(L"LUMREL_SERVICE_ONLY", nullptr);
    ASSERT_TRUE(as_service && as_user);
    EXPECT_EQ(process_read_line_blocking(*as_service, 99), "[LUMREL_SERVICE_ONLY=1]");
    EXPECT_EQ(process_read_line_blocking(*as_user, 99), "[LUMREL_SERVICE_ONLY]");
    EXPECT_EQ(process_wait_exit_code(*as_user, 60s), 0u);
}

struct StartCase {
    bool want_output;
    bool as_user;
    std::vector<bool> outputs;  // of each attempt, in order
};

TEST(Children, OfTheSessionUserStartOnTheUsersDesktopAndWithoutOutputWhenTheyMust) {
    const StartCase cases[] = {
        {.want_output = true, .as_user = false, .outputs = {true}},
        {.want_output = false, .as_user = false, .outputs = {false}},
        {.want_output = true, .as_user = true, .outputs = {true, false}},
        {.want_output = false, .as_user = true, .outputs = {false}},
    };
    for (const StartCase& each : cases) {
        const std::vector<start_record> attempts = start_attempts(each.want_output, each.as_user, false);
        ASSERT_EQ(attempts.size(), each.outputs.size());
        for (size_t index = 0; index < attempts.size(); ++index) {
            const start_record& attempt = attempts[index];
            EXPECT_EQ(attempt.output, each.outputs[index]);
            EXPECT_EQ(attempt.desktop, each.as_user ? L"winsta0\\default" : L"");
            EXPECT_EQ(attempt.user_environment, each.as_user);
            EXPECT_EQ((attempt.flags & CREATE_UNICODE_ENVIRONMENT) != 0, each.as_user) << "as the block is made";
            EXPECT_EQ((attempt.flags & CREATE_NEW_PROCESS_GROUP) != 0, !each.as_user && !each.want_output);
        }
    }

    // Windows refuses handles across sessions.
    const CapturedLog log;
    std::vector<start_record> tried;
    const auto refuse_handles = [&tried](const start_record& attempt) -> DWORD {
        tried.push_back(attempt);
        return attempt.output ? ERROR_ACCESS_DENIED : NO_ERROR;
    };
    DWORD error = NO_ERROR;
    const auto attempts = start_attempts(true, true, false);
    const auto started = start_first_that_works(attempts, refuse_handles, L"C:\\Velquin.exe", error);
    ASSERT_TRUE(started);
    EXPECT_FALSE(started->output);
    EXPECT_EQ(tried, attempts);
    EXPECT_TRUE(log.has(R"("C:\Velquin.exe" was refused its output pipe (error 5), so its output could not be read)"));

    const auto refuse_all = [](const start_record&) -> DWORD { return ERROR_FILE_NOT_FOUND; };
    EXPECT_FALSE(start_first_that_works(attempts, refuse_all, L"C:\\Velquin.exe", error));
    EXPECT_EQ(error, DWORD{ERROR_FILE_NOT_FOUND});
}

TEST(Children, InheritNoOtherHandleAndAreWatchedToTheirEnd) {
    common::Pipe other = common::create_child_pipe(common::PipeUse::child_output);
    std::optional<lumrel_process> child = process_exec({kPuppet, "await", "never"});
    ASSERT_TRUE(child);
    other.child_end.reset();
    EXPECT_FALSE(PeekNamedPipe(other.parent_end.get(), nullptr, 0, nullptr, nullptr, nullptr)) << "the child holds it";
    EXPECT_EQ(process_read_output(*child, 99, 20ms), "");
    EXPECT_EQ(process_wait_exit_code(*child, 0ms), std::nullopt);

    lumrel_config config;
    EXPECT_TRUE(config_engine_alive(config));
    config_track_process(config, *child);
    EXPECT_TRUE(config_engine_alive(config));
    EXPECT_FALSE(process_close_windows(child->id));
    EXPECT_TRUE(process_kill(child->id));
    WaitForSingleObject(config.engine_process.get(), INFINITE);
    EXPECT_FALSE(config_engine_alive(config));
    EXPECT_TRUE(pid_has_exited(child->id));
}

// A thread with a window of its own, as each of our console programs has to be asked to stop through.
class StopWindowThread {
public:
    StopWindowThread() {
        thread_ = std::thread([this] {
            const WNDCLASSW window_class{.lpfnWndProc = window_proc, .lpszClassName = kClass};
            RegisterClassW(&window_class);
            window_ = CreateWindowExW(0, kClass, kClass, WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                      nullptr);
            created_.set_value();
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
        });
        created_.get_future().wait();
    }

    ~StopWindowThread() {
        if (!closed) PostMessageW(window_, WM_CLOSE, 0, 0);
        thread_.join();
        UnregisterClassW(kClass, nullptr);
    }

    static inline std::atomic<bool> closed = false;

private:
    static constexpr wchar_t kClass[] = L"StopMe";

    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message != WM_CLOSE) return DefWindowProcW(window, message, wparam, lparam);
        closed = true;
        PostQuitMessage(0);
        return 0;
    }

    std::promise<void> created_;
    HWND window_ = nullptr;
    std::thread thread_;
};

BOOL CALLBACK raise_own_input_method_window(HWND window, LPARAM raised) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t name[8] = {};
    GetClassNameW(window, name, 8);
    if (pid != GetCurrentProcessId() || std::wstring_view(name) != L"IME") return TRUE;
    *reinterpret_cast<bool*>(raised) =
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return FALSE;
}

// Wine lists the input method's window of a thread among the top-level windows, unowned, and may list it first.
TEST(Children, AreAskedToStopThroughTheirOwnWindowAndNotTheInputMethods) {
    const StopWindowThread child;
    bool raised = false;
    EnumWindows(raise_own_input_method_window, reinterpret_cast<LPARAM>(&raised));
    EXPECT_TRUE(raised) << "no input method window to come first";

    EXPECT_TRUE(process_close_windows(GetCurrentProcessId()));
    EXPECT_TRUE(StopWindowThread::closed);
}

}  // namespace
