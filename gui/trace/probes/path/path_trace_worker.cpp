#include "gui/trace/probes/path/path_trace_worker.h"

#include <algorithm>

#include "common/text.h"

namespace trace {
namespace {

constexpr double kTickSeconds = 1;
constexpr double kLongestSleepSeconds = 0.2;
constexpr double kLongestDelaySeconds = 5;  // after more, the computer has slept
constexpr double kRoundLifeSeconds = kSendingSeconds + path_trace_host::kEchoTimeoutSeconds;
constexpr size_t kMostRoundsInFlight = 8;

constexpr int kDirectPingTtl = 64;
constexpr double kDirectPingGapSeconds = 0.1;
constexpr double kDirectPingWaitSeconds = 2;

// In rounds: how often each other address is traced, and how often along its whole way.
struct probing_pace {
    int others_interval;
    int refresh_rounds;
};

constexpr probing_pace pace(bool simple_probing) {
    return simple_probing ? probing_pace{60, 180} : probing_pace{10, 30};
}

std::string length_guess_text(const path_target& target) {
    if (target.hop_estimate >= 1) return target.text + " " + std::to_string(target.hop_estimate) + " hops";
    if (target.direct_answered && target.address.is_v6)
        return target.text + " answered (Windows gives no IPv6 hop limit)";
    return target.text + " no reply";
}

}  // namespace

path_trace_worker::path_trace_worker(path_trace_host& host, bool simple_probing)
    : host_(host), simple_probing_(simple_probing), started_at_(host.now()), next_tick_(started_at_ + kTickSeconds) {}

double path_trace_worker::step() {
    if (host_.now() - started_at_ >= kTickSeconds && reconfigure()) next_tick_ = host_.now() + kTickSeconds;

    if (const double now = host_.now(); now >= next_tick_) {
        if (now - next_tick_ > kLongestDelaySeconds) {
            reset_statistics(now);
            next_tick_ = now;
        }
        if (!targets_.empty()) start_round(now);
        next_tick_ += kTickSeconds;
    }

    const double now = host_.now();
    send_due(now, false);
    report_direct_pings(now);
    evaluate_due_rounds(now);

    const double wake_time =
        std::min({next_tick_, next_direct_ping_time().value_or(next_tick_), next_probe_time().value_or(next_tick_)});
    return std::clamp(wake_time - host_.now(), 0.0, kLongestSleepSeconds);
}

void path_trace_worker::on_echo_reply(const path_echo& echo, const echo_reply& reply) {
    if (reply.outcome == echo_reply::kind::none) return;
    if (echo.target >= std::ssize(targets_) || targets_[echo.target].serial != echo.serial) return;
    path_target& target = targets_[echo.target];
    const bool reached = reply.outcome == echo_reply::kind::reached;

    if (!echo.round_number) {
        if (!reached) return;
        target.direct_answered = true;
        const int hops = hops_from_reply_ttl(reply.ttl);
        if (hops > 0 && target.route.destination_hop == 0) target.hop_estimate = hops;
        return;
    }
    const auto round = std::ranges::find(rounds_, *echo.round_number, &path_round::round_number);
    if (round == rounds_.end()) return;
    round->results[echo.target][echo.ttl] = {reply.rtt_ms, reached, reply.from.text()};
    if (reached) last_reply_time_ = host_.now();
}

void path_trace_worker::start_round(double now) {
    send_due(now, true);
    choose_primary(now);
    if (rounds_.size() == kMostRoundsInFlight) {
        evaluator_.evaluate_round(rounds_.front());
        rounds_.pop_front();
    }

    const int count = static_cast<int>(targets_.size());
    path_round& round = rounds_.emplace_back(path_round{next_round_++, now, primary_.index, primary_reason_});
    round.traced = choose_traced_targets(round.round_number, count, round.primary_index, choose_mode(now),
                                         pace(simple_probing_).others_interval);
    for (int index = 0; index < count; ++index) {
        if (!round.traced[index]) continue;
        const path_target& target = targets_[index];
        round.last_ttls[index] = last_ttl(target.route.destination_hop, target.hop_estimate, target.is_given_up(),
                                          target.highest_answered_hop);
        round.first_ttls[index] = choose_first_ttl(index, round);
    }
    round.plan = plan_probe_slots(round.traced, count, round.primary_index, round.first_ttls, round.last_ttls);
    send_due(now, false);
}

round_mode path_trace_worker::choose_mode(double now) {
    const path_target& primary = targets_[primary_.index];
    const bool some_address_fine = std::ranges::any_of(targets_, &path_target::is_fine);
    round_mode_inputs inputs{.outage = evaluator_.in_outage(),
                             .primary_in_trouble = primary.alerted || (primary.is_given_up() && some_address_fine),
                             .some_address_fine = some_address_fine,
                             .since_last_reply = now - last_reply_time_};
    if (last_all_round_time_) inputs.since_full_round = now - *last_all_round_time_;
    const round_mode mode = choose_round_mode(inputs);
    if (mode == round_mode::all) last_all_round_time_ = now;
    return mode;
}

int path_trace_worker::choose_first_ttl(int index, const path_round& round) {
    path_target& target = targets_[index];
    const path_target& primary = targets_[round.primary_index];
    if (&target == &primary || target.address.is_v6 != primary.address.is_v6) return 1;
    const bool refresh = target.last_full_round < 0 ||
                         round.round_number - target.last_full_round >= pace(simple_probing_).refresh_rounds;
    if (refresh) target.last_full_round = round.round_number;
    return divergence_ttl(target.route, primary.route, round.last_ttls[index], refresh);
}

void path_trace_worker::send_due(double now, bool force) {
    for (auto due = next_direct_ping_time(); due && now >= *due; due = next_direct_ping_time()) {
        send_echo(std::nullopt, direct_->next++, kDirectPingTtl);
    }
    for (auto due = next_probe_time(); due && (force || now >= *due); due = next_probe_time()) {
        path_round& round = rounds_.back();
        const probe_plan_entry& probe = round.plan[round.sent_count++];
        send_echo(round.round_number, probe.target, probe.ttl);
    }
}

void path_trace_worker::send_echo(std::optional<int> round_number, int index, int ttl) {
    const path_target& target = targets_[index];
    if (!host_.can_probe(target.address)) return;
    host_.send_echo({round_number, index, target.serial, ttl}, target.address,
                    target.address.is_v6 ? source6_ : source4_);
}

void path_trace_worker::report_direct_pings(double now) {
    if (!direct_ || next_direct_ping_time()) return;
    const bool all_answered = std::ranges::all_of(targets_, &path_target::direct_answered);
    if (!all_answered && now - direct_->started_at < kDirectPingWaitSeconds) return;
    direct_.reset();
    std::vector<std::string> guesses;
    std::ranges::transform(targets_, std::back_inserter(guesses), length_guess_text);
    host_.write_status("path lengths guessed from one echo each: " + common::join(guesses, ", "));
}

void path_trace_worker::evaluate_due_rounds(double now) {
    while (!rounds_.empty() && now - rounds_.front().started_at >= kRoundLifeSeconds) {
        evaluator_.evaluate_round(rounds_.front());
        rounds_.pop_front();
    }
}

std::optional<double> path_trace_worker::next_direct_ping_time() const {
    if (!direct_ || direct_->next >= std::ssize(targets_)) return std::nullopt;
    return direct_->started_at + kDirectPingGapSeconds * direct_->next;
}

std::optional<double> path_trace_worker::next_probe_time() const {
    if (rounds_.empty()) return std::nullopt;
    const path_round& round = rounds_.back();
    if (round.sent_count == round.plan.size()) return std::nullopt;
    return round.started_at + round.plan[round.sent_count].offset;
}

void path_trace_worker::reset_statistics(double now) {
    rounds_.clear();
    evaluator_.reset_statistics(now);
    last_reply_time_ = now;
    last_all_round_time_.reset();
}

}  // namespace trace
