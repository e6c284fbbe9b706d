#include "gui/shell/application/services.h"

#include <atomic>
#include <bit>
#include <chrono>
#include <future>
#include <thread>

#include "common/crash_handler.h"
#include "common/program_path.h"
#include "gui/api/account/api_base_urls.h"
#include "gui/api/crash_log_sender.h"
#include "gui/api/http/http_request.h"
#include "gui/connection/connection_dispatcher.h"
#include "gui/connection/connection_host.h"
#include "gui/connection/network_monitor.h"
#include "gui/helperclient/elevated_start.h"
#include "gui/helperclient/helper_app.h"
#include "gui/helperclient/system_proxy.h"
#include "gui/runtime/dispatch_hooks.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/product.h"
#include "gui/settings/lifecycle.h"
#include "gui/settings/program_settings.h"
#include "gui/settings/upstream_proxy.h"
#include "gui/shell/accounts/account_queries.h"
#include "gui/shell/application/account_notices.h"
#include "gui/shell/application/leftovers.h"
#include "gui/shell/main_window/main_queue.h"
#include "gui/winui/error_boxes.h"
#include "gui/winui/task_dialog.h"
#include "gui/winui/window.h"

namespace {

// Keeps a shared object alive for the rest of the process.
template <typename Service>
Service* for_ever(std::shared_ptr<Service> service) {
    return (new std::shared_ptr<Service>(std::move(service)))->get();
}

CrashLogSender* crash_log_sender = nullptr;
std::atomic<uint64_t> previous_launch = 0;  // a FILETIME; older dumps have had their chance

FILETIME previous_launch_date() {
    return std::bit_cast<FILETIME>(previous_launch.load());
}

void* create_worker_thread(WorkerEntry entry, void* argument) {
    return new std::thread([=] {
        CCrashHandler::install_thread_crash_handlers();
        entry(argument);
    });
}

void join_worker_thread(void* record) noexcept {
    std::unique_ptr<std::thread>(static_cast<std::thread*>(record))->join();
}

APILogSettings read_api_log_settings() {
    return {settings_get_display_api_server_errors(), settings_get_log_configuration_provider_interaction(),
            settings_get_log_raw_protocol_transmission()};
}

class ShellConnectionHost final : public ConnectionHost {
public:
    HWND main_window() override { return winui::main_window(); }

    void show_alert(ConnectionAlert alert) override {
        dispatch_async(get_main_queue(), [alert = std::move(alert)] {
            alert.on_closed(winui::show_task_dialog({.owner = winui::main_window(),
                                                     .title = alert.title,
                                                     .content = alert.content,
                                                     .verification = alert.verification.c_str()})
                                .verified);
        });
    }

    std::shared_ptr<Connection> find_connection(const std::wstring& qualified_id) override {
        return find_connection_by_id(qualified_id);
    }
    void send_crash_dumps(FILETIME newer_than) override { crash_log_sender->send_dumps(newer_than); }
};

// A permission prompt shows in front of the main window that it belongs to. The main thread may itself be waiting for
// the thread that asks, so the wait for it is short, and a window whose thread does not answer is no owner: the boxes
// that the shell shows on a failure would wait for that thread to let them disable the window.
HWND elevation_owner() {
    constexpr std::chrono::seconds kPatience{2};
    const HWND window = winui::main_window();
    if (!window) return nullptr;
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        winui::bring_to_front(window);
        return window;
    }
    auto brought = std::make_shared<std::promise<void>>();
    const std::future<void> done = brought->get_future();
    dispatch_async(get_main_queue(), [window, brought] {
        winui::bring_to_front(window);
        brought->set_value();
    });
    return done.wait_for(kPatience) == std::future_status::ready ? window : nullptr;
}

void set_dump_path() {
    const std::wstring path = path_in(get_logs_folder(), L"com.zembric.lumrel.dmp");
    if (!CCrashHandler::set_dump_path(path))
        Logger::print(L"Crash dump path %s is too long; no crash dump will be written", path.c_str());
}

}  // namespace

void install_process_hooks() {
    set_dispatch_main_thread_callback(run_on_main_thread);
    set_dispatch_thread_callbacks(create_worker_thread, join_worker_thread);
    CCrashHandler::install_crash_handlers();
    CCrashHandler::install_thread_crash_handlers();
}

void create_services() {
    Logger::set_instance(new Logger);
    set_error_presenter(new MainWindowErrorPresenter);
    remove_revert_proxy_run_once();

    set_connection_host(new ShellConnectionHost);
    for_ever(std::make_shared<NetworkMonitor>());
    for_ever(std::make_shared<ConnectionDispatcher>());

    register_setting_defaults();
    set_api_log_settings_reader(read_api_log_settings);
    api_base_urls_init();
    set_api_server_delegate(new AccountNotices);
    set_upstream_proxy_provider([] { return system_upstream_proxies(system_proxy_enabled); });

    set_elevation_owner(elevation_owner);
    crash_log_sender = for_ever(std::make_shared<CrashLogSender>());
    const auto helper_may_have_crashed = [] { crash_log_sender->send_helper_dump(previous_launch_date()); };
    HelperApp::set_instance(for_ever(HelperApp::create({.on_command_timeout = helper_may_have_crashed})));
}

bool application_initialize() {
    set_dump_path();
    previous_launch = settings_update_last_launch_date();
    const auto product = get_product_name_and_version();
    if (!product) return false;
    const std::wstring path = common::program_path();
    if (path.empty())
        fatal_error_exit(L"Initialization error", L"Cannot read the path of the program: error %d\n\nCode V34A4F",
                         GetLastError());

    Logger::print(L"%S %S built on %S", product->name.c_str(), product->version.c_str(), product->build_time.c_str());
    Logger::print(L"Executable path: %s", path.c_str());
    Logger::print(L"Install ID: %S", settings_get_install_uuid().c_str());

    const std::wstring folder = get_exe_folder();
    if (!SetCurrentDirectoryW(folder.c_str())) {
        fatal_error_exit(L"Initialization error", L"Cannot set working directory to %s\n\nCode V34A4F", folder.c_str());
    }
    crash_log_sender->send_dumps(previous_launch_date());
    settings_set_display_api_server_errors(true);
    return true;
}
