#include "gui/shell/application/quit.h"

#include "common/command_line.h"
#include "common/process.h"
#include "common/program_path.h"
#include "gui/api/http/http_request.h"
#include "gui/connection/connection_dispatcher.h"
#include "gui/helperclient/uninstall.h"
#include "gui/runtime/dispatch_queue.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/product.h"
#include "gui/settings/lifecycle.h"
#include "gui/shell/accounts/logout.h"
#include "gui/shell/main_window/main_window.h"
#include "gui/trace/session/connectivity_trace.h"
#include "gui/trace/window/trace_window.h"
#include "gui/winui/task_dialog.h"
#include "gui/winui/window.h"

namespace {

std::atomic<bool> reset_in_progress = false;

std::wstring removal_failure_text(uint32_t error) {
    switch (error) {
        case ERROR_CANCELLED:
            return L"Removing Lumrel requires administrator permission, and the permission prompt was cancelled.";
        case ERROR_NOT_SUPPORTED:
            return L"The folder Lumrel runs from does not look like an installation, so nothing was removed.";
        default: return L"The removal could not be started: error code " + std::to_wstring(error) + L".";
    }
}

bool ask_retry_uninstall(uint32_t error) {
    const winui::TaskDialog dialog{
        .owner = winui::main_window(),
        .title = L"Lumrel could not be uninstalled",
        .content = removal_failure_text(error) +
                   L" The settings are reset either way; Lumrel restarts if it is not removed.\n\nCode V34A49",
        .common_buttons = error == ERROR_NOT_SUPPORTED ? TDCBF_CLOSE_BUTTON : TDCBF_RETRY_BUTTON | TDCBF_CANCEL_BUTTON,
        .is_warning = true};
    bool retry = false;
    dispatch_sync(get_main_queue(), [&] { retry = winui::show_task_dialog(dialog).button == IDRETRY; });
    return retry;
}

// True when the removal has been set off; it acts once this process has ended.
bool uninstall_product() {
    const InstallationInfo installation = find_cached_installer();
    if (!installation.product_code.empty() && !installation.cached_installer.empty() && start_uninstaller(installation))
        return true;
    while (const uint32_t error = run_cleanup_script(installation)) {
        if (!ask_retry_uninstall(error)) return false;
    }
    return true;
}

void relaunch_application() {
    const std::wstring path = common::program_path();
    if (path.empty())
        return Logger::print(L"Failed to read the path of the program to relaunch: error code %d", GetLastError());
    const std::wstring arguments[] = {path, L"-relaunchafter", std::to_wstring(GetCurrentProcessId())};
    if (!common::start_process({.program = path, .command_line = common::build_command_line(arguments)})) {
        Logger::print(L"Failed to relaunch: error code %d", GetLastError());
    }
}

void reset(bool uninstall) {
    connectivity_trace::discard();
    ConnectionDispatcher::instance()->collect_all(true);
    log_out_all_accounts();
    const bool is_being_removed = uninstall && uninstall_product();
    erase_settings();
    if (!is_being_removed) relaunch_application();
    appdelegate_quit_app();
}

}  // namespace

void appdelegate_quit() {
    if (!reset_in_progress) dispatch_async(get_global_queue(), appdelegate_quit_app);
}

void appdelegate_quit_app() {
    if (application_quitting.exchange(true)) return;
    Logger::print(L"Lumrel terminating");
    connectivity_trace::stop_and_wait();
    const Accounts accounts = AccountsList::instance().snapshot();
    for (const Account& account : accounts) account->cancel_requests();
    ConnectionDispatcher::instance()->collect_all(true);
    for (const Account& account : accounts) account->stop();
    HTTPRequest::terminate_all_requests();
    end_message_loop();
}

void appdelegate_reset_application(bool uninstall) {
    if (application_quitting || reset_in_progress.exchange(true)) return;
    Logger::print(uninstall ? L"Uninstalling Lumrel" : L"Resetting Lumrel");
    dispatch_async(get_main_queue(), close_trace_window);
    dispatch_async(get_global_queue(), [uninstall] { reset(uninstall); });
}
