#include "gui/trace/probes/path/round_evaluator.h"

#include <algorithm>

#include "common/format.h"
#include "gui/trace/probes/path/path_text.h"
#include "gui/trace/probes/path/route_comparison.h"

namespace trace {
namespace {

using common::format;

constexpr int kRoundsPerPathLine = 10;
constexpr int kRoundsToBeginOrEndOutage = 3;
constexpr int kRoundsToWaitForRoutes = 60;
constexpr double kSummarySeconds = 300;

// Notes the routers in front of the address; returns the hop at which the address itself answered, or 0.
int walk_hops(path_target& target, const per_hop<probe_result>& results, int last) {
    for (int hop = 1; hop <= last; ++hop) {
        if (results[hop].reached) return hop;
        if (results[hop].is_lost()) continue;
        target.highest_answered_hop = std::max(target.highest_answered_hop, hop);
        target.route.hop_names[hop] = results[hop].from;
    }
    return 0;
}

void move_destination(path_target& target, const per_hop<probe_result>& results, int first, int last, int reached_at) {
    int& hop = target.route.destination_hop;
    if (reached_at > 0) {
        // A probe that was merely lost must not push the destination further away.
        const bool lost_at_known_hop = hop > 0 && reached_at > hop && hop >= first && results[hop].is_lost();
        if (!lost_at_known_hop) hop = reached_at;
    } else if (hop == 0) {
        target.hop_estimate = 0;
    } else if (last < kHighestTtl && results[last].is_router()) {
        hop = 0;
    }
}

}  // namespace

void round_evaluator::evaluate_round(const path_round& round) {
    if (round.primary_index != current_primary_) change_primary(round);

    considered_.clear();
    for (int index = 0; index < std::ssize(targets_); ++index) {
        if (!round.traced[index]) continue;
        const outcome fared = learn_from(round, index);
        if (fared.target->answered) considered_.push_back(fared);
    }
    const bool judged = anybody_answered() || anybody_expected();

    count_answers();
    count_silent_addresses(round);
    for (const outcome& fared : considered_) {
        fared.rtt_ms ? note_answer(*fared.target, round) : note_silence(*fared.target, round);
    }
    count_primary_hops(round);
    report_routes(round);
    if (judged) watch_for_outage(round);
    advance_windows(round);
}

void round_evaluator::reset_statistics(double now) {
    for (path_target& target : targets_) {
        target.fail_streak = target.answer_streak = target.pending_lost = 0;
        target.traced_in_outage = false;
        target.candidate = {};
    }
    statistics_ = path_statistics(now);
    rounds_in_window_ = 0;
    silence_ = {};
}

void round_evaluator::announce_primary(int index, const std::string& reason) {
    host_.write_status("primary " + targets_[index].text + " (" + reason + ")");
}

void round_evaluator::change_primary(const path_round& round) {
    if (current_primary_ != kNoTarget && rounds_in_window_ > 0) close_window(round.started_at);
    current_primary_ = round.primary_index;
    primary_since_round_ = round.round_number;
    route_report_done_ = false;
    for (path_target& target : targets_) target.verdict = target.candidate = {};
    announce_primary(round.primary_index, round.reason);
}

round_evaluator::outcome round_evaluator::learn_from(const path_round& round, int index) {
    path_target& target = targets_[index];
    const per_hop<probe_result>& results = round.results[index];
    const int first = round.first_ttls[index];
    const int last = round.last_ttls[index];
    const int reached_at = walk_hops(target, results, last);

    outcome fared{index, &target};
    if (reached_at > 0) fared.rtt_ms = results[reached_at].rtt_ms;
    const int destination = target.route.destination_hop > 0 ? target.route.destination_hop : reached_at;
    for (int hop = std::max(destination, first); destination > 0 && hop <= last; ++hop) {
        fared.sent += !results[hop].is_router();
        fared.lost += results[hop].is_lost();
    }
    if (fared.sent == 0) fared.sent = fared.lost = 1;

    move_destination(target, results, first, last, reached_at);
    target.answered |= reached_at > 0;
    if (target.rounds_traced++ == 0) target.first_round = round.round_number;
    target.last_round = round.round_number;
    return fared;
}

void round_evaluator::count_answers() {
    int answers = 0;
    double rtt_sum_ms = 0;
    for (const outcome& fared : considered_) {
        statistics_.count_target_probe(fared.index, fared.rtt_ms);
        if (!fared.rtt_ms) continue;
        statistics_.count_destination_probes(fared.sent, fared.lost);
        ++answers;
        rtt_sum_ms += *fared.rtt_ms;
    }
    if (answers > 0) statistics_.count_destination_rtt(rtt_sum_ms / answers);
}

// One dead address is no loss of the server, so its losses wait for as long as others answer.
void round_evaluator::count_silent_addresses(const path_round& round) {
    if (!anybody_expected()) return;
    for (const outcome& fared : considered_) {
        if (!fared.rtt_ms && !fared.target->alerted) fared.target->pending_lost += fared.sent;
    }
    if (others_still_answer(round)) return;
    for (path_target& target : targets_) count_pending_loss(target);
}

void round_evaluator::note_answer(path_target& target, const path_round& round) {
    if (target.alerted) {
        host_.write_status(target.text +
                           format(" answers again after %.0f s", round.started_at - target.fail_streak_since));
    }
    count_pending_loss(target);
    target.fail_streak = 0;
    target.alerted = false;
    ++target.answer_streak;
    target.answered_last_round = true;
}

void round_evaluator::note_silence(path_target& target, const path_round& round) {
    if (target.fail_streak++ == 0) {
        target.fail_streak_round = round.round_number;
        target.fail_streak_since = round.started_at;
    }
    target.answer_streak = 0;
    target.answered_last_round = false;
    if (!stopped_answering_due(target.fail_streak, round.round_number - target.fail_streak_round + 1)) return;
    target.pending_lost = 0;
    if (target.alerted || !others_still_answer(round)) return;
    target.alerted = true;
    host_.write_status(target.text + " stopped answering (other addresses still answer)");
}

void round_evaluator::count_primary_hops(const path_round& round) {
    const int primary = round.primary_index;
    const int destination = targets_[primary].route.destination_hop;
    for (int hop = 1; hop <= round.last_ttls[primary] && hop != destination; ++hop) {
        statistics_.count_hop_probe(hop, round.results[primary][hop]);
    }
}

void round_evaluator::report_routes(const path_round& round) {
    const int primary = round.primary_index;
    for (int index = 0; index < std::ssize(targets_); ++index) {
        if (round.traced[index] && index != primary) compare_route(targets_[index], targets_[primary]);
    }
    const bool can_wait = round.round_number - primary_since_round_ < kRoundsToWaitForRoutes;
    if (route_report_done_ || targets_.size() < 2 || (can_wait && awaits_route_verdict(targets_, primary))) return;
    route_report_done_ = true;
    if (const std::string routes = routes_text(targets_, primary); !routes.empty()) {
        host_.write_status("the other addresses' routes: " + routes);
    }
}

void round_evaluator::watch_for_outage(const path_round& round) {
    const bool answered = anybody_answered();
    silence_.answering_rounds = answered ? silence_.answering_rounds + 1 : 0;
    silence_.silent_rounds = answered ? 0 : silence_.silent_rounds + 1;
    if (silence_.silent_rounds == 1) silence_.silent_since = round.started_at;
    for (int index = 0; index < std::ssize(targets_); ++index) {
        targets_[index].traced_in_outage = !answered && (targets_[index].traced_in_outage || round.traced[index]);
    }
    const bool all_tried = std::ranges::all_of(
        targets_, [](const path_target& target) { return !target.is_fine() || target.traced_in_outage; });

    if (!silence_.outage && silence_.silent_rounds >= kRoundsToBeginOrEndOutage && all_tried) {
        silence_.outage = true;
        silence_.outage_since = silence_.silent_since;
        const auto addresses = std::ranges::count_if(targets_, &path_target::answered);
        host_.write("! path: none of the " + std::to_string(addresses) + " server addresses answers");
        write_hop_table(statistics_.last_seconds(), "the last seconds");
        statistics_.outage = {round.started_at};
    } else if (silence_.outage && silence_.answering_rounds == kRoundsToBeginOrEndOutage) {
        silence_.outage = false;
        host_.write(format("! path: the server answers again after %.0f s", round.started_at - silence_.outage_since));
        write_hop_table(statistics_.outage, "while the server did not answer");
    }
}

void round_evaluator::advance_windows(const path_round& round) {
    if (++rounds_in_window_ >= kRoundsPerPathLine) close_window(round.started_at);
    if (round.started_at - statistics_.summary.started_at < kSummarySeconds) return;
    write_hop_table(statistics_.summary, "summary");
    statistics_.summary = {round.started_at};
}

bool round_evaluator::anybody_answered() const {
    return std::ranges::any_of(considered_, [](const outcome& fared) { return fared.rtt_ms.has_value(); });
}

// Whether an address stayed silent that was not known to have stopped.
bool round_evaluator::anybody_expected() const {
    return std::ranges::any_of(considered_,
                               [](const outcome& fared) { return !fared.rtt_ms && !fared.target->alerted; });
}

// As seen from an address that the round covers and that stayed silent.
bool round_evaluator::others_still_answer(const path_round& round) const {
    for (int index = 0; index < std::ssize(targets_); ++index) {
        if (!round.traced[index] && targets_[index].is_fine() && targets_[index].answered_last_round) return true;
    }
    return anybody_answered();
}

void round_evaluator::count_pending_loss(path_target& target) {
    statistics_.count_destination_probes(target.pending_lost, target.pending_lost);
    target.pending_lost = 0;
}

void round_evaluator::close_window(double now) {
    host_.write(path_line(statistics_.current, targets_.size()));
    statistics_.close_current(now);
    rounds_in_window_ = 0;
}

void round_evaluator::write_hop_table(const path_window& window, const std::string& title) {
    host_.write(hop_table(window, title, targets_, host_.now()));
}

}  // namespace trace
