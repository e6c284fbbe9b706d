// Which addresses the path tracer follows: the server's, the watched connection's, and which of them is the primary.
#include <algorithm>

#include "gui/trace/probes/path/path_trace_worker.h"
#include "gui/trace/text/endpoint.h"
#include "gui/trace/text/scan.h"

namespace trace {
namespace {

constexpr char kWatchedServer[] = "the watched connection's server";

// Empty for an item without a port.
std::string host_of(std::string_view item) {
    item = common::trim(item);
    return std::string(contains(item, ":") ? without_brackets(before_last(item, ":")) : "");
}

std::optional<common::IpAddress> source_address(const std::string& text, bool ipv6) {
    const auto address = parse_host_address(text);
    return address && address->is_v6 == ipv6 ? address : std::nullopt;
}

std::string reason_text(const primary_choice& choice, const watched_servers& watched) {
    switch (choice.reason) {
        case primary_reason::watched: return watched.watched_reason.empty() ? kWatchedServer : watched.watched_reason;
        case primary_reason::busiest: return "the busiest server";
        default: return choice.index == 0 ? "the first address" : "the first address that answers";
    }
}

}  // namespace

bool path_trace_worker::reconfigure() {
    const path_settings settings = host_.settings();
    if (settings.generation == seen_generation_) return false;
    seen_generation_ = settings.generation;
    source4_ = source_address(settings.ipv4_source, false);
    source6_ = source_address(settings.ipv6_source, true);
    resolve_endpoints(settings.endpoints);

    reset_statistics(host_.now());
    evaluator_.forget_primary();
    primary_ = {};
    primary_reason_.clear();
    watched_target_ = kNoTarget;
    direct_.reset();

    if (targets_.empty()) {
        host_.write_status("no server addresses to trace");
    } else {
        announce_targets(settings.interface_name);
        direct_ = direct_pings{.started_at = host_.now()};
    }
    return true;
}

void path_trace_worker::resolve_endpoints(const std::string& endpoints) {
    targets_.clear();
    for (const std::string_view item : common::split(endpoints, ',')) {
        const std::string host = host_of(item);
        if (host.empty()) continue;
        auto addresses = host_.resolve(host);
        if (!addresses) {
            host_.write_status(host + " could not be resolved");
            continue;
        }
        std::ranges::stable_sort(*addresses, {}, &common::IpAddress::is_v6);
        for (const common::IpAddress& address : *addresses) {
            const bool is_new = find_target(address.text()) == kNoTarget;
            if (is_new && targets_.size() < kMostTargets) targets_.push_back(new_target(address));
        }
    }
}

void path_trace_worker::announce_targets(const std::string& interface_name) {
    std::vector<std::string> addresses;
    std::ranges::transform(targets_, std::back_inserter(addresses), &path_target::text);
    std::string text =
        "tracing " + std::to_string(addresses.size()) + " server addresses (" + common::join(addresses, ", ") + ")";
    if (!interface_name.empty() && (source4_ || source6_)) text += " on " + interface_name;
    if (simple_probing_) text += "; simple probing: the others once a minute";
    host_.write_status(text);
}

path_target path_trace_worker::new_target(const common::IpAddress& address) {
    return {.address = address, .text = address.text(), .serial = ++last_serial_};
}

int path_trace_worker::find_target(const std::string& text) const {
    const auto address = parse_host_address(text);
    const auto found = address ? std::ranges::find(targets_, *address, &path_target::address) : targets_.end();
    return found == targets_.end() ? kNoTarget : static_cast<int>(found - targets_.begin());
}

int path_trace_worker::add_watched_target(const std::string& text) {
    const auto address = parse_host_address(text);
    if (!address || !host_.can_probe(*address)) return kNoTarget;
    path_target added = new_target(*address);

    if (targets_.size() < kMostTargets) {
        watched_target_ = static_cast<int>(targets_.size());
        host_.write_status("tracing " + added.text + " too: " + kWatchedServer);
        targets_.push_back(std::move(added));
        return watched_target_;
    }

    constexpr int kLast = kMostTargets - 1;
    if (watched_target_ == kNoTarget || watched_target_ == primary_.index) {
        watched_target_ = primary_.index == kLast ? kLast - 1 : kLast;
    }
    forget_target(watched_target_);
    path_target& replaced = targets_[watched_target_];
    host_.write_status("tracing " + added.text + " in place of " + replaced.text + ": " + kWatchedServer +
                       ", not among the " + std::to_string(targets_.size()) + " addresses");
    replaced = std::move(added);
    return watched_target_;
}

// The tick that leads here has sent all planned probes, so none for the old address is left to go out.
void path_trace_worker::forget_target(int index) {
    for (path_round& round : rounds_) {
        round.traced[index] = false;
        round.last_ttls[index] = 0;
    }
    evaluator_.forget_target(index);
    if (primary_.candidate.index == index) primary_.candidate = {};
}

void path_trace_worker::choose_primary(double now) {
    const watched_servers watched = host_.watched();
    primary_choice_inputs inputs{.watch_name = watched.watch_name,
                                 .watched_index = find_target(watched.watched_server)};
    if (inputs.watched_index == kNoTarget && !watched.watch_name.empty()) {
        inputs.watched_index = add_watched_target(watched.watched_server);
    }
    inputs.busiest_index = find_target(watched.busiest_server);
    for (const path_target& target : targets_) {
        inputs.addresses.push_back({target.answered, target.alerted, target.answer_streak});
    }

    const bool changed = choose_watched_target(primary_, inputs, now);
    const std::string reason = reason_text(primary_, watched);
    // A new primary is announced later, with its first evaluated round.
    if (!changed && primary_.index == evaluator_.current_primary() && reason != primary_reason_) {
        evaluator_.announce_primary(primary_.index, reason);
    }
    primary_reason_ = reason;
}

}  // namespace trace
