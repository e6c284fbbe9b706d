#include "helper/service/control/console_mode.h"

#include <conio.h>

#include <cstdio>

#include "helper/service/control/helper_core.h"
#include "helper/service/dispatch/user_token.h"
#include "helper/service/log.h"

namespace helper {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::seconds kBudget = 20s;
constexpr auto kClosingBudget = 4500ms;  // Windows ends the process five seconds after its console closes

bool tear_down(const char* reason, std::chrono::milliseconds budget) {
    HelperCore& core = *HelperCore::helper_init();
    core.start_teardown_thread(reason, budget);
    return core.wait_teardown(budget);
}

bool tear_down_patiently(const char* reason) {
    if (tear_down(reason, kBudget)) return true;
    std::printf("teardown did not finish within %u s\n", static_cast<unsigned>(kBudget.count()));
    return false;
}

BOOL WINAPI console_ctrl_handler(DWORD event) noexcept {
    const bool interrupted = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    const bool closing = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    if (!interrupted && !closing) return FALSE;

    std::printf("\nstopping the helper...\n");
    if (interrupted) ExitProcess(tear_down_patiently("console control event") ? 0 : 1);
    if (!tear_down("console control event", kClosingBudget)) {
        std::printf("teardown did not finish before the console closed\n");
    }
    return TRUE;
}

}  // namespace

bool run_helperapp() {
    HelperCore* const core = HelperCore::helper_init();
    if (!core) {
        std::printf("helper initialization failed\n");
        return false;
    }
    use_user_tokens_from(UserTokenSource::own_process);
    log("console mode: programs for the signed-in user run with this process's own token");
    if (!core->claim_helper_pipe()) {
        std::printf("helper failed to start (cannot claim the pipe?)\n");
        return false;
    }
    SetConsoleCtrlHandler(console_ctrl_handler, TRUE);
    std::printf("\n<terminate helperapp by pressing any key>\n");
    _getch();
    SetConsoleCtrlHandler(console_ctrl_handler, FALSE);
    return tear_down_patiently("console exit");
}

}  // namespace helper
