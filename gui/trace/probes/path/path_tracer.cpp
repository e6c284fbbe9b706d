#include "gui/trace/probes/path/path_tracer.h"

#include <cmath>
#include <thread>

#include "gui/trace/probes/clocks.h"
#include "gui/trace/probes/echo_sender.h"
#include "gui/trace/probes/path/path_trace_worker.h"

namespace trace {

// The worker with its thread, on Windows' clock and network.
class path_tracer::run final : public path_trace_host {
public:
    explicit run(path_tracer& owner) : owner_(owner), worker_(*this, owner.simple_probing_) {}

    bool start() {
        icmp4_ = open_icmp_handle(false);
        icmp6_ = open_icmp_handle(true);
        if (!icmp4_ && !icmp6_) {
            const DWORD error = GetLastError();
            write_status("no ICMP handle (error " + std::to_string(error) + "); no path trace");
            return false;
        }
        thread_ = std::jthread([this](const std::stop_token& stop) { trace_until(stop); });
        return true;
    }

    double now() const override { return steady_seconds(); }
    path_settings settings() const override { return owner_.settings(); }
    watched_servers watched() const override { return owner_.watched(); }
    void write(const std::string& text) override { owner_.emit(clock_text() + " " + text + "\n"); }
    bool can_probe(const common::IpAddress& address) const override { return static_cast<bool>(handle_for(address)); }

    std::optional<std::vector<common::IpAddress>> resolve(const std::string& host) override {
        return look_up_host(host, SOCK_DGRAM);
    }

    void send_echo(const path_echo& echo, const common::IpAddress& target,
                   const std::optional<common::IpAddress>& source) override {
        echo_request request{.target = common::to_socket_address(target), .ttl = echo.ttl, .timeout = kEchoTimeout};
        if (source) request.source = common::to_socket_address(*source);
        sender_.send(handle_for(target), request,
                     [this, echo](const echo_reply& reply) { worker_.on_echo_reply(echo, reply); });
    }

private:
    static constexpr std::chrono::seconds kEchoTimeout{kEchoTimeoutSeconds};

    const icmp_handle& handle_for(const common::IpAddress& address) const { return address.is_v6 ? icmp6_ : icmp4_; }

    void trace_until(const std::stop_token& stop) {
        // The replies arrive during these sleeps.
        while (!stop.stop_requested()) SleepEx(static_cast<DWORD>(std::ceil(worker_.step() * 1000)), TRUE);
        icmp4_.reset();
        icmp6_.reset();
        sender_.drain(kEchoTimeout + std::chrono::seconds(1));
    }

    path_tracer& owner_;
    common::Winsock winsock_;
    icmp_handle icmp4_;
    icmp_handle icmp6_;
    echo_sender sender_;
    path_trace_worker worker_;
    std::jthread thread_;  // last, so that it has ended before the rest goes
};

path_tracer::path_tracer(result_callback on_result, bool simple_probing)
    : on_result_(std::move(on_result)), simple_probing_(simple_probing) {}

path_tracer::~path_tracer() = default;

void path_tracer::start() {
    if (run_) return;
    auto starting = std::make_unique<run>(*this);
    if (starting->start()) run_ = std::move(starting);
}

void path_tracer::stop() {
    run_.reset();
}

void path_tracer::set_targets(const std::string& endpoints, const std::string& ipv4_source,
                              const std::string& ipv6_source, const std::string& interface_name) {
    const std::lock_guard lock(mutex_);
    const path_settings wanted{endpoints, ipv4_source, ipv6_source, interface_name, settings_.generation};
    if (wanted == settings_) return;
    settings_ = wanted;
    ++settings_.generation;
}

void path_tracer::set_watched(const std::string& watch_name, const std::string& watched_server,
                              const std::string& watched_reason, const std::string& busiest_server) {
    const std::lock_guard lock(mutex_);
    watched_ = {watch_name, watched_server, watched_reason, busiest_server};
}

watched_servers path_tracer::watched() const {
    const std::lock_guard lock(mutex_);
    return watched_;
}

std::vector<std::string> path_tracer::recent_path_lines() const {
    const std::lock_guard lock(mutex_);
    return {memory_.path_lines.begin(), memory_.path_lines.end()};
}

std::map<int, std::string> path_tracer::hop_addresses() const {
    const std::lock_guard lock(mutex_);
    return memory_.hop_map;
}

path_settings path_tracer::settings() const {
    const std::lock_guard lock(mutex_);
    return settings_;
}

void path_tracer::emit(const std::string& text) {
    on_result_(text);
    const std::lock_guard lock(mutex_);
    memory_.note(text);
}

}  // namespace trace
