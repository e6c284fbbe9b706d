#include "gui/shell/application/application.h"

#include <algorithm>

#include "common/handle.h"
#include "common/provider.h"
#include "gui/helperclient/helper_app.h"
#include "gui/helperclient/paths.h"
#include "gui/preferences/bypass_rule_change_window.h"
#include "gui/preferences/preferences_window.h"
#include "gui/preferences/sign_in/credentials_sheet.h"
#include "gui/runtime/dispatch_queue.h"
#include "gui/runtime/error_report.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/notification_center.h"
#include "gui/settings/program_settings.h"
#include "gui/settings/run_at_startup.h"
#include "gui/shell/accounts/accounts_list.h"
#include "gui/shell/accounts/server_pinger.h"
#include "gui/shell/application/command_line.h"
#include "gui/shell/application/installed_files.h"
#include "gui/shell/application/leftovers.h"
#include "gui/shell/application/quit.h"
#include "gui/shell/application/services.h"
#include "gui/shell/application/single_instance.h"
#include "gui/shell/application/updater.h"
#include "gui/shell/connection_view/connection_view_controller.h"
#include "gui/shell/help/help_window.h"
#include "gui/shell/log/log_window.h"
#include "gui/shell/main_window/jump_list.h"
#include "gui/shell/main_window/main_queue.h"
#include "gui/shell/main_window/main_window.h"
#include "gui/shell/main_window/tray_icon.h"
#include "gui/shell/main_window/window_position.h"
#include "gui/trace/window/focus_dialog.h"
#include "gui/trace/window/trace_window.h"
#include "gui/winui/display_scale.h"
#include "gui/winui/fonts.h"
#include "gui/winui/hot_key_manager.h"
#include "gui/winui/resource_ids.h"
#include "gui/winui/window.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

namespace {

constexpr int kNotStarted = 1;

StartRequest read_command_line() {
    int count = 0;
    const common::LocalMemory<wchar_t**> arguments(CommandLineToArgvW(GetCommandLineW(), &count));
    return arguments ? parse_command_line({arguments.get(), static_cast<size_t>(count)}) : StartRequest{};
}

// Both stay loaded until the process ends.
bool load_libraries() {
    const wchar_t* missing = !LoadLibraryW(system_program_path(L"Msftedit.dll").c_str()) ? L"Msftedit.dll"
                             : !load_updater()                                           ? L"WinSparkle.dll"
                                                                                         : nullptr;
    if (missing) show_error_box(L"Unable to load %s\n\nCode V34A4C", missing);
    return !missing;
}

void prepare_windows() {
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_USEREX_CLASSES};
    InitCommonControlsEx(&controls);
    const HDC screen = GetDC(nullptr);
    set_dpi(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
    winui::create_fonts();
}

bool initialize() {
    try {
        return application_initialize() && create_main_window();
    } catch (const std::exception& failure) {
        show_error_box(L"Caught initialisation exception: %S\n\nCode V34A4F", failure.what());
        return false;
    }
}

void restore_accounts() {
    for (const Account& account : restore_stored_accounts()) account->set_active(true);
    post_notification(&AccountsList::instance(), kConfigurationRestored);
}

void finish_launching(int show_command, std::optional<MainCommand> task) {
    const HWND window = winui::main_window();
    if (settings_get_remember_main_window_position()) restore_window_position();
    save_window_position();
    publish_jump_list_once();
    if (task) PostMessageW(window, WM_COMMAND, *task, 0);

    const bool stays_hidden = settings_get_run_at_startup() && settings_get_launch_minimized();
    if (!stays_hidden) ShowWindow(window, show_command);
    install_tray_icon();
    sync_trace_window();
    dispatch_async(get_global_queue(), restore_accounts);
    start_ping_thread();
    HelperApp::instance()->request_probe();

    start_updater({provider::kUpdateFeedUrl, provider::kUpdatePublicKey}, appdelegate_quit_app);
    if (settings_get_use_system_certificates())
        Logger::print(L"Using system root certificates to validate TLS connections");
    if (settings_get_enable_hot_keys()) HotKeyManager::instance().register_all(window);
}

// Tab, Enter and Escape. The hot-key change window is not here, because it captures those keys.
bool handle_dialog_keys(MSG& message) {
    const HWND windows[] = {winui::main_window(), log_window(),          preferences_window(),       trace_window(),
                            trace_focus_window(), message_help_window(), bypass_rule_change_window()};
    const HWND focus = GetFocus();
    const auto handled =
        std::ranges::find_if(windows, [&](HWND window) { return window && IsDialogMessageW(window, &message); });
    if (handled == std::end(windows)) return false;
    // A page may scroll to a control that a key moved the focus to. Only then: the wheel and the scroll bar take a
    // page away from the focus too.
    const bool key = message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST;
    if (*handled == preferences_window() && key && GetFocus() != focus) show_preferences_focus();
    return true;
}

void run_message_loop() {
    const HACCEL accelerators = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDA_MAIN_WINDOW));
    open_main_queue();
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (TranslateAcceleratorW(winui::main_window(), accelerators, &message) || handle_dialog_keys(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    close_main_queue();
}

void application_cleanup() {
    HotKeyManager::instance().unregister_all();
    save_window_position();
    // A ping may wait for a claim of the helper that the helper leaves unanswered; letting go of the helper ends it.
    ask_ping_thread_to_stop();
    HelperApp::instance()->shutdown();
    stop_ping_thread();

    destroy_preferences_window();
    close_log_window();
    close_message_help_window();
    close_trace_window();
    apiserver_credentials_close();
    connection_view_controller_teardown();

    stop_all_accounts();
    reset_config_folder();
    remove_tray_icon();
    winui::delete_fonts();
    stop_updater();
    DestroyWindow(winui::main_window());
}

}  // namespace

int run_application(int show_command) {
    install_process_hooks();
    const StartRequest request = read_command_line();
    if (request.exit_code) return *request.exit_code;
    if (ensure_single_instance(request.task)) return kNotStarted;
    if (request.task == kQuitCommand) return 0;

    create_services();
    const bool has_com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    if (!has_com) show_error_box(L"Unable to initialize COM library\n\nCode V34A4F");
    verify_installed_files();
    reset_config_folder();
    if (!load_libraries()) return kNotStarted;
    prepare_windows();
    if (!initialize()) return kNotStarted;

    finish_launching(show_command, request.task);
    run_message_loop();
    application_cleanup();
    if (has_com) CoUninitialize();
    return 0;
}
