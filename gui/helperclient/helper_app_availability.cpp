// HelperApp: getting a usable helper (connect, check the version, claim, configure) and letting go of it.
#include "gui/helperclient/helper_app.h"
#include "gui/helperclient/helper_connection.h"
#include "gui/helperclient/helper_installer.h"
#include "gui/helperclient/helper_version.h"
#include "gui/helperclient/program_names.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"
#include "gui/settings/program_settings.h"
#include "ipc/helper_service.h"

using ipc::HelperCommand;
using ipc::HelperStatus;

namespace {

constexpr char kCannotConnectCode[] = "V34A2C";
constexpr wchar_t kHelperLogName[] = L"helper.log";
constexpr uint32_t kConnectionsAtATime = 1;
constexpr std::chrono::seconds kShutdownTimeout{10};
constexpr std::chrono::milliseconds kAbandonCheckInterval{100};

bool start_service_if_stopped() {
    const int state = ipc::query_helper_service();
    if (state != SERVICE_STOPPED && state != SERVICE_STOP_PENDING) return false;

    Logger::print(L"VPN helper service is %s; asking the SCM to start it",
                  state == SERVICE_STOPPED ? L"stopped" : L"stopping");
    if (ipc::start_helper_service()) return true;
    Logger::print(L"The SCM did not start the VPN helper service: %u", GetLastError());
    return false;
}

bool ensure_folder(const std::wstring& path, const wchar_t* purpose) {
    bool is_directory = false;
    if (path_exists_ex(path, &is_directory)) {
        if (is_directory) return true;
        delete_file(path);
    }
    if (create_directory_tree(path)) return true;
    Logger::print(L"unable to create %s directory %s: %d", purpose, path.c_str(), GetLastError());
    return false;
}

// The program's own log file lies in this folder too.
bool rebuild_logs_folder(const std::wstring& folder) {
    Logger* logger = Logger::instance();
    if (logger) logger->disable_file_logging();
    delete_folder_tree(folder);
    const bool created = create_directory_tree(folder);
    const DWORD error = GetLastError();
    if (logger) logger->enable_file_logging();

    if (!created) Logger::print(L"unable to create log directory %s: %d", folder.c_str(), error);
    return created;
}

const char* reply_status_name(HelperStatus status) {
    const char* name = ipc::status_name(status);
    return name == std::string_view("UNKNOWN") ? "unknown" : name;
}

void relay_helper_log_line(Bytes& appended) {
    keep_complete_lines(appended);
    for (std::string& line : split_bytes(appended, '\n')) {
        std::erase(line, '\r');
        if (!line.empty()) Logger::print(L"helper: %s", utf8_to_wstring(line).c_str());
    }
}

}  // namespace

bool HelperApp::initialize() {
    const std::lock_guard lock(initialization_mutex_);
    if (initialized_ && is_connected()) return true;

    initialized_ = false;
    failure_ = AvailabilityFailure::not_reachable;
    if (!ensure_connected() || !ensure_required_version()) return false;

    if (get_owner()) {
        report_in_use_by_other_user();
        failure_ = AvailabilityFailure::in_use_by_other_user;
        return false;
    }
    withdraw_in_use_by_other_user();

    failure_ = AvailabilityFailure::initialization_failed;
    if (!claim_and_configure()) return false;

    initialized_ = true;
    failure_ = AvailabilityFailure::none;
    return true;
}

bool HelperApp::shutdown() {
    ++shutdowns_;
    end_haltmere_wish();  // before the stop below, and even without it: nothing may arm the kill switch again
    // A claim under way is let finish as long as a command of our own would be waited for: its end may have to
    // stop the kill switch. It can wait minutes for a helper that does not answer, though; closing the pipe then
    // fails its commands, and the service lets go of a client that has left.
    std::unique_lock lock(initialization_mutex_, kShutdownTimeout);
    if (!lock.owns_lock()) {
        Logger::print(L"VPN helper is still being set up; abandoning that");
        do close_connection();  // again, should the claim have opened a pipe meanwhile
        while (!lock.try_lock_for(kAbandonCheckInterval));
    }
    const bool owns_helper = initialized_.exchange(false);
    const auto last = take_connection();
    lock.unlock();
    if (!last) return true;

    const auto send = [&](HelperCommand command) {
        return last->transact(command, {}, kShutdownTimeout, /*cancel_on_timeout=*/false).ok();
    };
    bool released = true;
    if (owns_helper && last->is_open()) {
        if (!send(HelperCommand::stop_haltmere)) Logger::print(L"failed to send stop vpn killswitch");
        released = send(HelperCommand::exit);
    }
    last->close();
    return released;
}

std::shared_ptr<HelperConnection> HelperApp::connection() {
    const std::lock_guard lock(connection_mutex_);
    return connection_;
}

std::shared_ptr<HelperConnection> HelperApp::take_connection() {
    const std::lock_guard lock(connection_mutex_);
    return std::exchange(connection_, nullptr);
}

void HelperApp::close_connection() {
    if (const auto old = take_connection()) old->close();
}

bool HelperApp::is_connected() {
    const auto current = connection();
    return current && current->is_open();
}

bool HelperApp::ensure_connected() {
    if (is_connected()) return true;
    if (const auto lost = take_connection()) {
        lost->close();
        // The probe queue will not see this loss any more, and the kill switch may have ended with the helper.
        set_haltmere_state(HaltmereState::unknown);
    }

    std::unique_lock lock(connection_mutex_);
    const uint32_t generation = ++connection_generation_;
    lock.unlock();

    // `this` outlives the callbacks: a connection is always closed, and its reader ended, before it is let go.
    const HelperConnection::Callbacks callbacks{
        .on_event = [this](HelperConnection&, ipc::HelperEvent event,
                           const ipc::Bytes& payload) { on_connection_event(event, payload); },
        .on_lost = [this, generation](HelperConnection&, bool stopping) { on_connection_lost(generation, stopping); },
    };
    resetting_ = false;  // before the new reader can report a reset
    DWORD error = ERROR_SUCCESS;
    auto fresh = HelperConnection::connect(callbacks, &error);
    if (error == ERROR_FILE_NOT_FOUND && start_service_if_stopped()) {
        fresh = HelperConnection::connect(callbacks, &error);
    }
    if (!fresh) {
        Logger::print(L"[%S] Cannot connect to the VPN helper service: error %u", kCannotConnectCode, error);
        return false;
    }

    lock.lock();
    connection_ = std::move(fresh);
    lock.unlock();
    Logger::print(L"Connected to the VPN helper service");
    return true;
}

bool HelperApp::ensure_required_version() {
    uint64_t version = 0;
    const HelperVersionCheck found = check_helper_version(connection(), version);
    if (found == HelperVersionCheck::up_to_date) return true;
    if (found == HelperVersionCheck::unanswered) return false;

    const bool missing = found == HelperVersionCheck::not_installed;
    if (!reinstall_helper(missing ? L"service not installed" : L"installed version differs")) return false;
    if (!ensure_connected()) return false;
    if (check_helper_version(connection(), version) == HelperVersionCheck::up_to_date) return true;
    Logger::print(L"The reinstalled helper does not answer with the expected version");
    return false;
}

bool HelperApp::reinstall_helper(const wchar_t* reason) {
    if (installation_refused_) {
        failure_ = AvailabilityFailure::installation_cancelled;
        return false;
    }
    Logger::print(L"Installing helper version %s: %s", required_helper_version().c_str(), reason);
    close_connection();

    ErrorPtr error;
    if (install_helper(error)) {
        Logger::print(L"Updated helper version to: %s", required_helper_version().c_str());
        return true;
    }
    if (error->code == kHelperInstallationCancelled) {
        installation_refused_ = true;
        failure_ = AvailabilityFailure::installation_cancelled;
    } else {
        Logger::print(L"helper app not updated: %s", utf8_to_wstring(error->text).c_str());
        failure_ = AvailabilityFailure::installation_failed;
    }
    return false;
}

bool HelperApp::claim_and_configure() {
    const std::wstring config_folder = get_config_folder();
    if (!ensure_folder(config_folder, L"configuration")) return false;
    const std::wstring logs_folder = get_logs_folder();
    if (!ensure_folder(logs_folder, L"log")) return false;

    const std::wstring log_file = path_in(logs_folder, kHelperLogName);
    if (!claim_with_log_file(logs_folder, log_file) || !configure(config_folder)) return false;
    watch_helper_log(log_file);
    return true;
}

// Naming the helper's log file is what makes this program the owner of its library.
bool HelperApp::claim_with_log_file(const std::wstring& logs_folder, const std::wstring& log_file) {
    HelperStatus status{};
    const LogPathResult first_try = set_log_path(log_file, status);
    if (first_try == LogPathResult::accepted) return true;
    if (first_try == LogPathResult::no_answer) {
        failure_ = AvailabilityFailure::not_reachable;
        return false;
    }

    // Only ERROR is about the file. Any other refusal would cost the user's logs and crash dump for nothing.
    if (status == HelperStatus::error) {
        Logger::print(L"VPN helper refused log file %s with status %S (%u); recreating the log directory",
                      log_file.c_str(), reply_status_name(status), static_cast<unsigned>(status));
        watch_helper_log({});  // a watch holds the folder open
        if (!rebuild_logs_folder(logs_folder)) return false;
        if (set_log_path(log_file, status) == LogPathResult::accepted) return true;
    }
    Logger::print(L"unable to configure helper app to use log file %s: status %S (%u)", log_file.c_str(),
                  reply_status_name(status), static_cast<unsigned>(status));
    return false;
}

bool HelperApp::configure(const std::wstring& config_folder) {
    const bool verbose = settings_get_verbose_logging();
    if (!send_log_level(verbose ? HelperLogLevel::verbose : HelperLogLevel::normal)) {
        Logger::print(L"unable to configure helper app to use %s log level", verbose ? L"VERBOSE" : L"NORMAL");
        return false;
    }
    if (!set_tmp_dir(config_folder)) {
        Logger::print(L"unable to configure helper app to use configuration directory %s", config_folder.c_str());
        return false;
    }
    if (!set_max_con(kConnectionsAtATime)) {
        Logger::print(L"unable to limit maximum number of active connections");
        return false;
    }
    if (!tell_executable(HelperCommand::tell_haltmere, kHaltmereProgram, /*initialize_first=*/false)) {
        Logger::print(L"unable to configure vpn killswitch");
        return false;
    }
    return true;
}

// Copies the file's new lines into the program's log, in place of any earlier file's. An empty path only stops that.
// The helper empties the file that a claim names, so a watch of the same file starts again from its beginning.
void HelperApp::watch_helper_log(const std::wstring& path) {
    Logger* logger = Logger::instance();
    if (!logger) return;
    if (!watched_log_.empty()) logger->stop_monitoring_file(watched_log_);
    watched_log_ = path;
    if (!path.empty()) logger->monitor_file(path, relay_helper_log_line);
}
