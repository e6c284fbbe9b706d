#include "gui/trace/probes/path/probe_planning.h"

#include <algorithm>

namespace trace {
namespace {

bool is_valid_count(int count) {
    return count >= 1 && count <= kMostTargets;
}

int phase_of(int number, int period) {
    return (number % period + period) % period;
}

int cap_ttl(int ttl) {
    return std::min(ttl, kHighestTtl);
}

}  // namespace

int clamp_target_index(int count, int index) {
    return index >= 0 && index < count ? index : 0;
}

int other_target_index(int j, int primary) {
    return j - 1 < primary ? j - 1 : j;
}

int hops_from_reply_ttl(int ttl) {
    for (const int start : {32, 64, 128, 255}) {
        if (ttl >= 1 && ttl <= start) return start - ttl + 1;
    }
    return 0;
}

round_mode choose_round_mode(const round_mode_inputs& inputs) {
    constexpr double kSilenceSeconds = 2;
    constexpr double kSecondsBetweenFullRounds = 10;
    if (inputs.outage) return round_mode::rotate;
    const bool full_round_allowed = !inputs.since_full_round || *inputs.since_full_round >= kSecondsBetweenFullRounds;
    if (inputs.some_address_fine && inputs.since_last_reply >= kSilenceSeconds && full_round_allowed) {
        return round_mode::all;
    }
    return inputs.primary_in_trouble ? round_mode::rotate : round_mode::spread;
}

int spread_other_target(int round, int count, int primary, int interval) {
    constexpr int kUsualInterval = 10;
    if (!is_valid_count(count)) return kNoTarget;
    const int others = count - 1;
    if (interval < others) interval = kUsualInterval;
    for (int j = 1; j <= others; ++j) {
        if ((j - 1) * interval / others == phase_of(round, interval)) {
            return other_target_index(j, clamp_target_index(count, primary));
        }
    }
    return kNoTarget;
}

int rotate_other_target(int round, int count, int primary) {
    if (!is_valid_count(count) || count == 1) return kNoTarget;
    return other_target_index(phase_of(round, count - 1) + 1, clamp_target_index(count, primary));
}

per_target<bool> choose_traced_targets(int round, int count, int primary, round_mode mode, int others_interval) {
    per_target<bool> traced{};
    if (!is_valid_count(count)) return traced;
    std::fill_n(traced.begin(), count, mode == round_mode::all);
    traced[clamp_target_index(count, primary)] = true;
    const int other = mode == round_mode::spread ? spread_other_target(round, count, primary, others_interval)
                                                 : rotate_other_target(round, count, primary);
    if (other != kNoTarget) traced[other] = true;
    return traced;
}

int last_ttl(int destination_hop, int hop_estimate, bool gave_up, int highest_answered_hop) {
    if (destination_hop > 0) return cap_ttl(destination_hop + 1);
    if (gave_up) return cap_ttl(std::max(highest_answered_hop + 2, 3));
    return hop_estimate > 0 ? cap_ttl(hop_estimate + 3) : kHighestTtl;
}

int divergence_ttl(const known_route& route, const known_route& primary, int highest_ttl, bool full_refresh) {
    const auto is_shared = [&](int hop) {
        const auto ends_here = [&](const known_route& way) {
            return way.destination_hop > 0 && hop >= way.destination_hop;
        };
        const std::string& own = route.hop_names[hop];
        const std::string& primarys = primary.hop_names[hop];
        return !ends_here(route) && !ends_here(primary) && (own.empty() || primarys.empty() || own == primarys);
    };
    int ttl = 2;
    while (!full_refresh && ttl <= kHighestTtl && is_shared(ttl)) ++ttl;
    for (const int limit : {route.destination_hop, highest_ttl}) {
        if (limit > 0) ttl = std::min(ttl, limit);
    }
    return ttl;
}

std::vector<probe_plan_entry> plan_probe_slots(const per_target<bool>& traced, int count, int primary,
                                               const per_target<int>& first_ttls, const per_target<int>& last_ttls) {
    std::vector<probe_plan_entry> plan;
    if (!is_valid_count(count)) return plan;
    primary = clamp_target_index(count, primary);
    for (int turn = 0; turn < kHighestTtl; ++turn) {
        for (int j = 0; j < count; ++j) {
            const int target = j == 0 ? primary : other_target_index(j, primary);
            const int ttl = cap_ttl(last_ttls[target]) - turn;
            if (traced[target] && ttl >= std::max(first_ttls[target], 1)) plan.push_back({target, ttl});
        }
    }
    for (size_t index = 0; index < plan.size(); ++index) {
        plan[index].offset = static_cast<double>(index) * kSendingSeconds / static_cast<double>(plan.size());
    }
    return plan;
}

bool stopped_answering_due(int fail_streak, int rounds_since_it_began) {
    return fail_streak >= 2 && rounds_since_it_began >= 5;
}

bool destination_given_up(int rounds_traced, int span_of_rounds) {
    return rounds_traced >= 2 && span_of_rounds >= 10;
}

double connect_probe_offset(int number, int count) {
    return number < 1 || count <= 0 ? 1 : 1 + (number - 1) * 6.0 / count;
}

double ping_phase(int index, int count) {
    return index <= 0 || count <= 0 ? 0 : static_cast<double>(index) / count;
}

std::vector<planned_connect> plan_simple_connects(int slot, int count, int followed) {
    constexpr int kSlotsPerMinute = 6;
    if (!is_valid_count(count)) return {};
    followed = clamp_target_index(count, followed);
    std::vector<planned_connect> plan{{followed, 1}};
    double offset = 3;
    for (int j = 1; j < count; ++j) {
        if (kSlotsPerMinute * (j - 1) / (count - 1) != phase_of(slot, kSlotsPerMinute)) continue;
        plan.push_back({other_target_index(j, followed), offset});
        offset += 1.5;
    }
    return plan;
}

}  // namespace trace
