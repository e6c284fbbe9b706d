// The GUI's one road to the helper service: its commands, its availability and the kill switch's state.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gui/helperclient/helper_results.h"
#include "gui/helperclient/listening_address.h"
#include "gui/helperclient/transact_result.h"
#include "ipc/commands.h"
#include "ipc/payloads.h"

class HelperConnection;
class dispatch_queue;
class dispatch_source_timer;
struct HelperCommandInfo;

// Any thread may call anything. Commands block, for minutes when the helper must be reinstalled first, so they do
// not belong on the main thread. They never throw, and log their own failures. Narrow texts are UTF-8; a text too
// long for its field fails the command. Posts kHelperStateChanged and kHelperResetState.
class HelperApp : public std::enable_shared_from_this<HelperApp> {
public:
    using Clock = std::chrono::steady_clock;

    struct Hooks {
        // A command got no reply in time: the helper may have crashed and left a dump to upload.
        std::function<void()> on_command_timeout;
        std::function<Clock::time_point()> now = Clock::now;
    };

    enum class AvailabilityFailure {
        none = 0,
        not_reachable = 1,
        in_use_by_other_user = 2,
        installation_cancelled = 3,
        installation_failed = 4,
        initialization_failed = 5,
    };

    // Touches the helper only when first asked to.
    static std::shared_ptr<HelperApp> create(Hooks hooks);
    ~HelperApp();

    // The process-wide client; null until start-up sets it.
    static HelperApp* instance();
    static void set_instance(HelperApp* helper);

    // Commands (helper_app_commands.cpp). `name` is what add_config returned; a text result is empty on failure.

    bool tell_ovpn();
    bool tell_dr();
    bool tell_xray();
    bool tell_cfgproxy();
    bool set_log_level(HelperLogLevel level);

    std::string add_config(const std::wstring& path, ipc::ConnectionKind kind);
    bool set_auth(const std::string& name, const std::string& user, const std::string& password);
    bool start_config(const std::string& name);
    bool cancel_start(const std::string& name);
    bool wait_conn_est(const std::string& name);
    bool set_dns(const std::string& name);
    bool revert_dns(const std::string& name);
    bool stop_config(const std::string& name);
    bool remove_config(const std::string& name);

    std::wstring get_log(const std::string& name);
    std::wstring get_log_file(const std::string& name);
    std::wstring get_endpoint(const std::string& name);
    RemoteList get_remotes(const std::string& name);
    HelperQueryResult get_outbound_bytes(const std::string& name, std::vector<OutboundBytes>& rows);

    // These two never start an initialisation. From get_transferred, nothing means that the engine is gone.
    std::optional<TransferredBytes> get_transferred(const std::string& name);
    std::optional<std::vector<ListeningAddress>> fetch_listening_address(const std::string& name);

    std::optional<ipc::PingReply> ping_host(const std::string& host, uint16_t port, const std::string& gateway);
    HelperQueryResult enable_tcp_stats(uint32_t flags, ipc::TcpStatsReply& counts);

    // From a start that succeeds until the program decides to stop it, the kill switch is wanted: one found dead
    // meanwhile is armed again. Stopping ends that wish first, and a stop waits for an arming under way.
    bool start_haltmere();
    bool stop_haltmere();
    HaltmereState haltmere_active(bool initialize_first = true);  // always asks; unknown without an answer

    // Requests (helper_app_request.cpp).

    // Sends any command within its time budget. Only a RESETTING reply is ever followed by a second try.
    TransactResult request(ipc::HelperCommand command, ipc::ByteView payload, bool initialize_first);

    bool is_resetting() const { return resetting_; }

    // Availability (helper_app_availability.cpp).

    // Connects, checks the helper's version, and claims and configures its library, unless all that is done.
    bool initialize();

    // Lets go of the helper, which stops the kill switch and resets its library. False when EXIT was not confirmed.
    bool shutdown();

    AvailabilityFailure availability_failure() const { return failure_; }

    // The probe and the kill switch's cached state (helper_app_probe.cpp). Only is_haltmere_active may block.

    // Checks the helper in the background, again and again until it answers.
    void request_probe();
    bool is_checking_availability() const;

    // For the start of a connection: an installation that was cancelled or failed may be tried again.
    void reset_availability();

    bool is_haltmere_active();         // asks the helper when the state is unknown
    bool is_haltmere_active_nowait();  // requests a probe instead, and answers false
    // Whether the program wants the kill switch or knows it on, so that it may hold the network closed; also while it
    // arms it again, or has lost the helper and not yet asked anew. Never blocks.
    bool is_haltmere_to_protect() const;

    // For the start of a connection, which decides about the kill switch anew: one that is wanted but not active (it
    // died and could not be armed again) is stopped, so that what it closed goes back and nothing arms it later.
    // False when it was armed again meanwhile, and so protects.
    bool let_go_of_dead_haltmere();

private:
    enum class LogPathResult { no_answer = -1, accepted = 0, refused = 1 };

    explicit HelperApp(Hooks hooks);

    // Commands.
    TransactResult request_for(const std::string& name, ipc::HelperCommand command, bool initialize_first = true);
    TransactResult request_with_path(const std::wstring& path, ipc::HelperCommand command, bool initialize_first);
    bool tell_executable(ipc::HelperCommand command, const std::wstring& file_name, bool initialize_first);
    LogPathResult set_log_path(const std::wstring& path, ipc::HelperStatus& status);
    bool send_log_level(HelperLogLevel level);
    bool set_tmp_dir(const std::wstring& path);
    bool set_max_con(uint32_t count);
    bool get_owner();  // true when another Windows user owns the library
    RemoteList remotes_from_endpoint(const std::string& name);

    // Requests.
    std::shared_ptr<HelperConnection> initialized_connection();
    TransactResult transact_through_resets(HelperConnection& connection, ipc::HelperCommand command,
                                           const HelperCommandInfo& info, ipc::ByteView payload);
    std::chrono::milliseconds time_left(Clock::time_point deadline) const;
    bool wait_for_reset_end(uint32_t count_before, Clock::time_point deadline, const HelperConnection& connection);
    void signal_reset_end();
    uint32_t reset_count();
    void report_failure(const HelperCommandInfo& info, TransactOutcome outcome) const;
    void check_reply_status(const TransactResult& result);
    bool report_in_use_by_other_user();
    void withdraw_in_use_by_other_user();
    void report_refusal(ipc::PeerAuthReason reason);

    // Availability.
    std::shared_ptr<HelperConnection> connection();
    std::shared_ptr<HelperConnection> take_connection();
    void close_connection();
    bool is_connected();
    bool ensure_connected();
    bool ensure_required_version();
    bool reinstall_helper(const wchar_t* reason);
    bool claim_and_configure();
    bool claim_with_log_file(const std::wstring& logs_folder, const std::wstring& log_file);
    bool configure(const std::wstring& config_folder);
    void watch_helper_log(const std::wstring& path);

    // The probe and events. The on_ functions run on the pipe's reader thread, the handle_ ones on the probe queue.
    std::function<void()> job(std::function<void(HelperApp&)> action);
    void probe();
    void report_ready(HaltmereState state);
    void schedule_probe_retry(AvailabilityFailure failure);
    void cancel_probe_retry();
    void set_haltmere_state(HaltmereState state);

    // The kill switch's wish and watch (helper_app_killswitch.cpp). The watch runs on the probe queue.
    uint32_t haltmere_wishes_ended();
    void want_haltmere(uint32_t wishes_ended_before);  // unless a stop was decided since that count was taken
    void end_haltmere_wish();
    void watch_haltmere_soon();
    void watch_haltmere();
    void arm_haltmere_again(uint32_t wishes_ended_before);  // unless a stop was decided since that count was taken

    void on_connection_event(ipc::HelperEvent event, const ipc::Bytes& payload);
    void on_connection_lost(uint32_t generation, bool service_stopping);
    void handle_event(ipc::HelperEvent event, ipc::ByteView payload);
    void handle_owner_change(const ipc::OwnerInfo& owner);
    void handle_connection_lost(uint32_t generation, bool service_stopping);
    std::shared_ptr<HelperConnection> take_lost_connection(uint32_t generation);

    static bool is_other_user(const ipc::OwnerInfo& owner) { return owner.library_owned && !owner.same_logon_session; }

    const Hooks hooks_;
    std::atomic<HaltmereState> haltmere_state_ = HaltmereState::unknown;
    std::atomic<AvailabilityFailure> failure_ = AvailabilityFailure::none;

    std::atomic<bool> probe_pending_ = false;  // queued, waiting for a retry, or held off after an installation
    std::atomic<uint32_t> retry_attempts_ = 0;
    Clock::time_point probe_start_;  // of the present series; used on the probe queue only
    std::mutex probe_mutex_;
    std::shared_ptr<dispatch_source_timer> retry_timer_;
    std::shared_ptr<dispatch_source_timer> watch_timer_;  // guarded by the probe mutex; set while a look is due
    std::atomic<uint32_t> library_commands_ = 0;          // this program's under way that hold the helper's library

    std::mutex haltmere_wish_mutex_;             // held while the kill switch is armed again, so no stop overtakes it
    std::atomic<bool> haltmere_wanted_ = false;  // changed under that mutex
    uint32_t haltmere_wishes_ended_ = 0;         // guarded by it

    std::recursive_timed_mutex initialization_mutex_;  // taken before the connection mutex
    std::atomic<uint32_t> shutdowns_ = 0;              // a command that waited through one does not claim anew
    std::mutex connection_mutex_;
    std::shared_ptr<HelperConnection> connection_;
    uint32_t connection_generation_ = 0;  // tells the loss of this connection from that of an earlier one

    std::atomic<bool> resetting_ = false;
    std::mutex reset_mutex_;
    uint32_t reset_count_ = 0;  // resets that ended and connections that were lost
    std::condition_variable reset_ended_;

    std::atomic<bool> installation_refused_ = false;
    std::atomic<bool> initialized_ = false;
    std::atomic<bool> in_use_by_other_user_ = false;

    // Each of these is logged once in a run.
    std::atomic<bool> noted_no_tcp_stats_ = false;
    std::atomic<bool> noted_no_outbound_bytes_ = false;
    std::atomic<bool> noted_no_remotes_ = false;
    std::atomic<bool> noted_refusal_ = false;

    std::wstring watched_log_;  // guarded by the initialisation mutex
    const std::shared_ptr<dispatch_queue> probe_queue_;
};
