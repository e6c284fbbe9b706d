#include "gui/trace/probes/ping_engine.h"

#include <algorithm>

#include "gui/trace/probes/clocks.h"
#include "gui/trace/probes/ping_tally.h"

namespace trace {
namespace {

using namespace std::chrono_literals;

constexpr int kTtl = 128;
constexpr auto kEchoTimeout = 30s;
constexpr auto kDrainLimit = 500ms;
constexpr DWORD kLoopStepMs = 20;

}  // namespace

struct ping_engine::stream {
    std::string name;
    stream_settings settings;
    icmp_handle handle;
    double next_send_ms = 0;
    ping_tally tally;
};

ping_engine::ping_engine() : wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)), thread_([this] { run(); }) {}

ping_engine::~ping_engine() {
    stopping_ = true;
    SetEvent(wake_.get());
    thread_.join();
}

void ping_engine::add_target(const std::string& name, const socket_address& target,
                             const std::optional<socket_address>& source, double first_delay_s, double interval_s) {
    echo_request echo{.target = target, .ttl = kTtl, .timeout = kEchoTimeout};
    if (source && source->si_family == target.si_family) echo.source = source;

    const std::lock_guard lock(mutex_);
    const stream_settings settings{.generation = ++last_generation_,
                                   .echo = echo,
                                   .first_delay_ms = std::max(first_delay_s, 0.0) * 1000,
                                   .interval_ms = (interval_s > 0 ? interval_s : 1) * 1000};
    changes_.push_back({name, settings});
    published_[name] = {settings.generation, address_text(target), {.updated_at = now_seconds()}};
    SetEvent(wake_.get());
}

void ping_engine::remove_target(const std::string& name) {
    const std::lock_guard lock(mutex_);
    changes_.push_back({name, std::nullopt});
    published_.erase(name);
    SetEvent(wake_.get());
}

bool ping_engine::has_target(const std::string& name) const {
    return stats(name).has_value();
}

std::optional<probe_stats> ping_engine::stats(const std::string& name) const {
    const std::lock_guard lock(mutex_);
    const auto found = published_.find(name);
    return found == published_.end() ? std::nullopt : std::optional(found->second.stats);
}

std::string ping_engine::address_of(const std::string& name) const {
    const std::lock_guard lock(mutex_);
    const auto found = published_.find(name);
    return found == published_.end() ? "" : found->second.address;
}

void ping_engine::run() {
    while (!stopping_) {
        apply_changes();
        const double now_ms = clock_ms();
        for (const auto& [name, target] : streams_) {
            if (target->next_send_ms > now_ms) continue;
            ping(target, now_ms);
            target->next_send_ms += target->settings.interval_ms;
            if (target->next_send_ms < now_ms) target->next_send_ms = now_ms + target->settings.interval_ms;
        }
        WaitForSingleObjectEx(wake_.get(), kLoopStepMs, TRUE);
    }
    streams_.clear();
    sender_.drain(kDrainLimit);
}

void ping_engine::apply_changes() {
    std::vector<target_change> changes;
    {
        const std::lock_guard lock(mutex_);
        changes.swap(changes_);
    }
    for (const auto& [name, settings] : changes) {
        streams_.erase(name);
        if (!settings) continue;
        streams_[name] = std::make_shared<stream>(stream{.name = name,
                                                         .settings = *settings,
                                                         .handle = open_icmp_handle(is_ipv6(settings->echo.target)),
                                                         .next_send_ms = clock_ms() + settings->first_delay_ms});
    }
}

void ping_engine::ping(const std::shared_ptr<stream>& due, double now_ms) {
    if (due->tally.count_overdue(now_ms)) publish(*due);
    if (!due->handle) return;

    const uint32_t id = due->tally.note_sent(clock_ms());
    const auto complete = [this, id, asker = std::weak_ptr(due)](const echo_reply& reply) {
        const auto target = asker.lock();
        const bool answered = reply.outcome == echo_reply::kind::reached;
        if (target && target->tally.note_completed(id, answered, clock_ms())) publish(*target);
    };
    if (!sender_.send(due->handle, due->settings.echo, complete)) complete({});
}

void ping_engine::publish(const stream& source) {
    const std::lock_guard lock(mutex_);
    const auto found = published_.find(source.name);
    if (found == published_.end() || found->second.generation != source.settings.generation) return;
    found->second.stats = source.tally.stats();
    found->second.stats.updated_at = now_seconds();
}

}  // namespace trace
