#include "proxy/app/runtime.h"

#include <event2/event.h>

#include <csignal>

#include "common/version.h"
#include "proxy/app/control_server.h"
#include "proxy/app/stdin_channel.h"
#include "proxy/dns/name_servers.h"
#include "proxy/dns/resolv.h"
#include "proxy/inbound/listener.h"
#include "proxy/platform/platform.h"
#include "proxy/redirect/redirector.h"
#include "proxy/upstream/connection_pool.h"

namespace drovel {
namespace {

// Long enough for the reply to "/term" to leave.
constexpr std::chrono::milliseconds kStopDelay{1};

void log_started() {
    log_always(nullptr, "drovel started with pid %u verbosity %s%s", process_id(), kLogLevelNames[log_level],
               settings.allow_external ? " allowing external connections" : "");
}

void log_stats() {
    std::string line;
    const auto add = [&](const char* name, uint64_t count, const char* unit = "") {
        line += common::format("%s[%s: %" PRIu64 "%s]", line.empty() ? "" : " ", name, count, unit);
    };
    add("req handled", stats.requests_handled);
    add("max concurrent reqs", stats.max_concurrent_requests);
    add("tx", stats.bytes_sent, " bytes");
    add("rx", stats.bytes_received, " bytes");
    add("dns lookups", stats.dns_lookups);
    add("dns cached results", stats.dns_cached_results);
    add("connections attempted", stats.connections_attempted);
    add("connections established", stats.connections_established);
    add("connections failed", stats.connections_failed);
    add("connections aborted", stats.connections_aborted);
    add("connections pooled", stats.connections_pooled);
    add("pooled connections used", stats.pooled_connections_used);
    add("pooled connections timed out", stats.pooled_connections_timed_out);
    add("pooled connections discarded", stats.pooled_connections_discarded);
    add("tls handshakes attempted", stats.tls_handshakes_attempted);
    add("tls handshakes succeeded", stats.tls_handshakes_succeeded);
    add("tls handshakes failed", stats.tls_handshakes_failed);
    log_always(nullptr, "%s", line.c_str());
}

bool open_log() {
    return !settings.log_path || open_log_file(*settings.log_path) ||
           log_failure("Failed to create log file '%s': %d", settings.log_path->c_str(), last_error());
}

bool check_www_folder() {
    return !settings.www_path || existing_full_path(*settings.www_path) ||
           log_failure("Directory '%s' does not exist or not readable for everyone", settings.www_path->c_str());
}

// Forgetting the path lets the file stay after the exit.
bool write_pid_file() {
    if (!settings.pid_path) return true;
    const File file = file_open(*settings.pid_path, FileMode::create);
    if (!file || !file_write_all(file, std::to_string(process_id()) + "\n")) {
        return log_failure("Failed to create pid file '%s': %d", settings.pid_path->c_str(), last_error());
    }
    settings.pid_path.reset();
    return true;
}

class Runtime {
public:
    ~Runtime() { shutdown_runtime(); }

    bool start_runtime() {
        if (!open_log() || !check_www_folder() || !open_event_loop() || !make_dns_base() || !install_signal_handlers())
            return false;
        if (settings.www_path && !control_server_.emplace(*settings.www_path, terminator()).start()) return false;
        if (!resolv_init() || !write_pid_file()) return false;
        outbound_pool.emplace();
        return true;
    }

    bool configure(std::string text) {
        configuration_ = parse_config(std::move(text));
        if (!configuration_) return log_failure("Configuration parse error!");
        dns_binding = configuration_->dns_binding;
        return init_services(configuration_->services, listeners_);
    }

    StdinChannel& open_stdin_channel() { return stdin_channel_.emplace(terminator()); }

private:
    bool install_signal_handlers() {
        for (const int number : {SIGINT, kBreakSignal, SIGTERM}) {
            Event& signal =
                signals_.emplace_back(number, EV_SIGNAL | EV_PERSIST, [this](short) { handle_termination(); });
            signal.make_urgent();
            if (!signal.add())
                return log_failure("Couldn't install %s signal handler",
                                   number == kBreakSignal ? "sigbreak" : "sigint");
        }
        return true;
    }

    // Stops as SIGTERM does.
    std::function<void()> terminator() {
        return [this] { signals_.back().activate(EV_SIGNAL); };
    }

    // Sessions that still run are not waited for.
    void handle_termination() {
        if (stop_timer_) return;
        log_warn(nullptr, "termination signal received, terminating");
        for (Listener& listener : listeners_) listener.disable();
        stop_timer_.emplace(break_event_loop).add(kStopDelay);
    }

    void shutdown_runtime() {
        log_always(nullptr, "drovel shutting down");
        stop_redirector();
        proxy_session_delete_all();
        listeners_.clear();
        outbound_pool.reset();
        configuration_.reset();
        control_server_.reset();
        stdin_channel_.reset();
        stop_timer_.reset();
        signals_.clear();
        free_dns_base();
        close_event_loop();
        resolv_end();
        log_stats();
    }

    std::list<Event> signals_;
    std::optional<ControlServer> control_server_;
    std::optional<StdinChannel> stdin_channel_;
    std::unique_ptr<Configuration> configuration_;
    Listeners listeners_;
    std::optional<Timer> stop_timer_;
};

}  // namespace

bool run_with_config_text(std::string text) {
    log_always(nullptr, "drovel %s", common::kProductVersion);
    Runtime runtime;
    if (!runtime.start_runtime() || !runtime.configure(std::move(text))) return false;
    log_started();
    run_event_loop();
    return true;
}

bool run_with_config_stdin() {
    Runtime runtime;
    if (!runtime.start_runtime()) return false;
    StdinChannel& channel = runtime.open_stdin_channel();
    if (!runtime.configure(channel.read_config_from_stdin()) || !channel.start_stdin_poll()) return false;
    run_event_loop();
    return true;
}

}  // namespace drovel
