// One run of a connection: its start through the helper service, the watch over it, and its teardown.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gui/connection/engine_log/relay.h"
#include "gui/settings/model/connection_control.h"

class HelperSession;
class Observation;
class TunnelChecks;
class dispatch_queue;
class dispatch_source_timer;

// Reach it through connection->controller<ConnectionController>(). Any thread may call anything.
class ConnectionController final : public ConnectionRunner, public std::enable_shared_from_this<ConnectionController> {
public:
    // Told on the controller's queue how the run goes. Nothing follows run_finished, which always comes.
    class Delegate {
    public:
        virtual ~Delegate() = default;

        virtual void run_connecting() = 0;
        virtual void run_connected(bool with_kill_switch) = 0;
        virtual void run_lost() = 0;                             // the delegate must call `stop`
        virtual void run_finished(bool kill_switch_active) = 0;  // after `stop`, or after a start that failed
    };

    // Reads the settings that hold for the whole run.
    ConnectionController(const std::shared_ptr<Connection>& connection, Delegate& delegate);
    ~ConnectionController() override;

    // For the dispatcher; all return at once.
    void start();
    void stop(bool keep_kill_switch);
    bool is_stopping() const;
    void check_system_proxy();  // posts "NetworkUnexpectedProxyChange" when another program has replaced it

    // The time since the connection came up; 0 unless it is connected.
    uint64_t connected_duration_ms() const;

    // Each of these is empty until it is known.
    std::string config_name() const;
    std::wstring engine_log_path() const;
    std::wstring tun2proxy_log_path() const;  // empty unless in TUN mode
    std::vector<ListeningAddress> listening_addresses() const override;
    bool socks_listener(std::string& host, uint16_t& port) const;

    // Asks the helper, and so blocks: "host:port" items separated by commas.
    std::wstring fetch_remotes() const;

    bool uses_tun_mode() const { return options_.tun_mode; }
    bool wants_kill_switch() const { return options_.kill_switch; }

    // Whether the engine was told to log in the detail that the connectivity trace needs.
    bool drovel_logs_connections() const { return logs_for_trace_ && runs_on_drovel(type_); }
    bool xray_debug_for_trace() const { return logs_for_trace_ && type_ == ConnectionType::Xray; }

private:
    enum class Phase { starting, watching, lost, finished };

    // Life (connection_controller.cpp). Everything private runs on the queue.
    void run_start();
    bool start_session(const Connection& connection);
    void note_remotes(const std::wstring& remotes);
    void relay_engine_log(const std::wstring& path);
    void finish(bool keep_kill_switch);

    // The watch (connection_controller_watch.cpp).
    std::function<void()> while_watching(std::function<void(ConnectionController&)> action);
    void begin_watching();
    void end_watching();
    std::string tunnel_proxy_url() const;
    void poll_transferred_bytes();
    void post_statistics();
    void check_helper();
    void compare_system_proxy();
    void handle_engine_event(EngineEvent event);
    void await_renegotiation();
    void lose(const wchar_t* reason);

    const std::weak_ptr<Connection> connection_;
    Delegate& delegate_;
    const ConnectionType type_;
    const ConnectionOptions options_;
    const std::shared_ptr<dispatch_queue> queue_;
    const std::unique_ptr<HelperSession> session_;

    std::atomic<bool> logs_for_trace_ = false;
    std::atomic<uint64_t> connected_at_ms_ = 0;
    mutable std::mutex mutex_;  // its holders take no other lock
    std::wstring engine_log_path_;

    Phase phase_ = Phase::starting;
    std::shared_ptr<ProxyLoopWatch> loop_watch_;
    std::unique_ptr<EngineLogRelay> relay_;
    std::shared_ptr<TunnelChecks> checks_;
    std::vector<std::shared_ptr<dispatch_source_timer>> timers_;
    std::shared_ptr<dispatch_source_timer> renegotiation_timer_;
    std::vector<std::unique_ptr<Observation>> observations_;
    std::vector<std::string> dns_servers_at_start_;
    bool proxy_change_reported_ = false;
};
