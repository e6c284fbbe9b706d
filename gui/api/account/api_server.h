// One account's session with the API server: it logs in, keeps the configuration fresh and logs out.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "gui/api/account/account_configuration.h"
#include "gui/api/account/account_timers.h"
#include "gui/api/account/api_server_delegate.h"
#include "gui/api/account/api_server_state.h"
#include "gui/api/account/timing_rules.h"
#include "gui/api/protocol/protocol_delegate.h"
#include "gui/runtime/dispatch_group.h"
#include "gui/runtime/locked_field.h"
#include "gui/settings/stored_account.h"

class LumrelProtocol;

// Always held by a shared pointer. The public operations may be called from any thread; the private steps run on
// the account's serial queue. Changes post "ConfigurationChanged", possibly with the state lock held, so observers
// must hand their work to another queue.
class APIServer final : public LumrelProtocolDelegate,
                        public StoredAccount,
                        public std::enable_shared_from_this<APIServer> {
public:
    explicit APIServer(APIServerLogDelegate* log_delegate);

    // Who the account is (api_server.cpp)
    Credentials credentials() const override { return read(credentials_); }
    std::string url() const override { return read(credentials_.api_url); }
    std::wstring username() const override { return read(credentials_.username); }
    std::wstring password() const override { return read(credentials_.password); }
    std::string refresh_token() const override { return read(credentials_.tokens.refresh_token); }
    std::string identification() const override { return read(identification_); }
    std::wstring name() const override { return read(name_); }
    std::wstring display_name() const override;
    bool is_active() const override { return active_; }
    bool is_branded() const override { return branded_; }

    bool set_url(std::string url);  // true when it replaced another
    void set_username(std::wstring username) { write(credentials_.username, std::move(username)); }
    void set_password(std::wstring password) { write(credentials_.password, std::move(password)); }
    void set_refresh_token(std::string token) { write(credentials_.tokens.refresh_token, std::move(token)); }
    void set_identification(std::string identification) { write(identification_, std::move(identification)); }
    void set_name(std::wstring name);
    void set_branded(bool branded) { branded_ = branded; }

    // How it is doing (api_server.cpp)
    APIServerState state() const { return state_; }
    std::wstring status_text() const { return read(status_text_); }
    void set_status_text(std::wstring text);
    std::wstring last_update_error() const { return read(last_update_error_); }
    SuspensionReason suspension() const { return read(suspension_); }
    std::wstring suspension_text() const { return read(suspension_text_); }
    bool user_update_pending() const { return user_update_pending_; }
    bool has_protocol() const { return protocol() != nullptr; }
    std::optional<TimeValue> next_update_time() const;  // only while in the future
    std::optional<TimeValue> next_retry_time() const;   // of the login while logging in, else of the update

    // Its configuration (api_server_configuration.cpp)
    Servers servers() const { return configuration_.servers.snapshot(); }
    std::shared_ptr<Server> selected_server();
    std::string selected_server_id() const;
    void set_selected_server_id(std::string id);  // the caller saves
    std::wstring share_address() const { return read(configuration_.share_address); }
    void set_share_address(std::wstring address) { write(configuration_.share_address, std::move(address)); }
    std::shared_ptr<const GlobalProperties> global_properties() const override;
    GlobalSecrets global_secrets() const override { return configuration_.global_lists.secrets(); }
    std::vector<int32_t> reachability_thresholds() const;  // three ascending ping times, or none
    MessageAlerts alerts_to_display() const;
    int last_displayed_alert_id() const { return read(configuration_.inbox.last_displayed_id); }
    void note_alert_displayed(int id);                                // the caller saves
    int64_t account_expiry() const { return read(account_expiry_); }  // seconds since 1970; 0 for unknown
    TimeValue last_successful_update() const { return read(configuration_.last_successful_update); }  // or kNever
    nlohmann::json to_json() const override;
    bool save_configuration();

    // Its life (api_server_lifecycle.cpp)
    void set_active(bool active);
    void activate_or_login();
    void login_with_delegate(APIServerDelegate* delegate);
    void revive_from(const APIServer& other);
    void logout_with_completion(std::function<void()> completion);  // completes on a background thread

    // At quit. These wait for the account's queue, so call them with no lock held that its delegate takes.
    void cancel_requests();
    void stop();

    // Starts an update cycle now, or after the login under way (api_server_update.cpp)
    void update_configuration();

    // Where a new user can sign up; "GotRegistrationURL" announces the answer (api_server_registration.cpp)
    void request_registration_url();
    std::string registration_url() const { return read(registration_url_); }

private:
    using Step = std::function<void(APIServer&)>;
    using Seconds = std::chrono::seconds;

    template <typename Value>
    Value read(const Value& field) const {
        return read_locked(state_lock_, field);
    }

    template <typename Value>
    void write(Value& field, Value value) {
        write_locked(state_lock_, field, std::move(value));
    }

    // api_server.cpp
    std::shared_ptr<dispatch_queue> completion_queue() const override { return queue_; }
    void adopt_tokens(Tokens tokens) override { write(credentials_.tokens, std::move(tokens)); }
    void adopt_redirect(std::string api_url) override { write(credentials_.api_url, std::move(api_url)); }
    std::shared_ptr<LumrelProtocol> protocol() const { return protocol_.load(); }
    APIServerDelegate& delegate() const { return *delegate_; }
    void create_protocol();
    void set_state(APIServerState state);
    void announce_change();
    dispatch_job while_alive(Step step);
    void queue_unless_logging_out(dispatch_queue& queue, Step step);
    void schedule_timer(AccountTimer timer, Seconds delay, Step step);
    std::shared_ptr<LumrelProtocol> protocol_once_online(AccountTimer timer, Step send);

    // api_server_failures.cpp
    Seconds server_interval() const;
    TimeValue schedule_update(Seconds requested);
    void schedule_update_retry(Seconds requested);
    void schedule_login_retry(Seconds requested);
    Seconds hold_off_seconds(const Error& error, bool during_update) const;
    bool follows_redirect(const Error& error);
    bool check_redirect_limit(int code);
    void store_permanent_redirect(int code);
    bool switch_api_url();
    bool set_suspension(const Error& error);
    void clear_suspension();
    void signal_suspension(const ErrorPtr& error, bool changed);
    static std::string time_text(TimeValue time);

    // api_server_login.cpp
    void start_login();
    void send_hello();
    void send_credentials();
    void send_login();
    void send_refresh();
    void login_with_refresh_token();
    void protocol_did_hello(const ErrorPtr& error) override;
    void hello_succeeded(const ServiceDescription& service);
    void hello_failed(const ErrorPtr& error);
    void give_way_to(APIServer& duplicate);
    void report_duplicate();
    void protocol_did_login(const ErrorPtr& error) override;
    void login_succeeded();
    void login_failed(const ErrorPtr& error);
    bool handle_redirect_or_suspension(const ErrorPtr& error);
    void login_suspended(const ErrorPtr& error);
    void retry_login(const Error& error);
    bool can_retry_login() const;
    void forget_wanted_update();
    void report_login_failure(const ErrorPtr& error);

    // api_server_update.cpp
    void update_for_user();
    void update_now();
    void begin_update_cycle();
    void send_message_request();
    void send_info();
    void protocol_did_message(const MessageReply& reply) override;
    void protocol_did_info(InfoReply reply) override;
    bool takes_update_reply();
    bool handle_update_refusal(const ErrorPtr& error, bool after_refreshed_login);
    void warn_of_update_failure(const Error& error);
    void complete_update_cycle();
    void end_update_cycle(const ErrorPtr& error, Seconds next, bool success, bool notify);
    void update_failed(const ErrorPtr& error);
    void report_update(const ErrorPtr& error);

    // api_server_configuration.cpp
    void load_configuration();
    void merge_message(const MessageReply& reply);
    void merge_info(InfoReply reply);
    void save_after_request(bool save, const std::optional<ErrorPtr>& report);  // the update's outcome, if any

    // api_server_lifecycle.cpp
    void log_in_if_offline();
    bool log_out(const std::function<void()>& completion);
    void cancel_requests_before_logout();
    APIServerState begin_logout(const std::function<void()>& completion);
    void send_logout();
    void protocol_did_logout(const ErrorPtr& error) override;
    void forget_session();

    // api_server_registration.cpp
    void send_registration_url_request();
    void protocol_did_registration_url(std::string url, const ErrorPtr& error) override;
    bool has_another_url_to_try(const Error& error);

    const ApiLog log_;
    const std::shared_ptr<dispatch_queue> queue_;
    const std::shared_ptr<dispatch_group> group_;  // the queued steps and reports, for which a logout waits
    const std::shared_ptr<AccountTimers> timers_;

    std::atomic<APIServerDelegate*> delegate_ = nullptr;
    std::atomic<APIServerState> state_ = APIServerState::OFFLINE;
    std::atomic<bool> active_ = false;
    std::atomic<bool> branded_ = false;
    std::atomic<bool> stopped_ = false;
    std::atomic<bool> logging_out_ = false;
    std::atomic<bool> first_login_pending_ = true;
    std::atomic<bool> user_update_pending_ = false;

    mutable std::recursive_mutex state_lock_;  // guards this block; taken before the configuration's locks
    Credentials credentials_;
    std::string identification_;
    std::wstring name_;
    std::wstring status_text_;
    std::wstring last_update_error_;
    SuspensionReason suspension_ = SuspensionReason::none;
    std::wstring suspension_text_;
    TimeValue next_update_time_ = 0;
    TimeValue next_login_retry_time_ = 0;
    int64_t account_expiry_ = 0;
    std::string registration_url_;
    HostPins host_pins_;
    AccountConfiguration configuration_;

    // Apart from the state lock, which a save of a large account holds for seconds: a quit cancels the requests
    // through it, and must not wait.
    std::atomic<std::shared_ptr<LumrelProtocol>> protocol_;

    // Used on the account's queue only.
    RetrySchedule schedule_;
    bool message_in_flight_ = false;
    bool info_in_flight_ = false;
    bool update_after_login_ = false;
    bool refreshed_login_ = false;       // the login under way answers a refused update
    bool refreshed_login_done_ = false;  // the cycle under way follows such a login
    int redirect_count_ = 0;
    int registration_url_failures_ = 0;
    std::function<void()> logout_completion_;
};
