// What the path tracer knows of each server address, and of each round of echoes.
#pragma once

#include <string>
#include <vector>

#include "common/ip_address.h"
#include "gui/trace/probes/path/probe_planning.h"

namespace trace {

// How an address's route relates to the primary's.
struct route_verdict {
    enum class kind { unknown, same, leaves, other_family };

    kind relation = kind::unknown;
    int hop = 0;  // where it leaves

    bool operator==(const route_verdict&) const = default;
};

struct path_target {
    common::IpAddress address;
    std::string text;
    int serial = 0;  // tells it from an earlier target at the same index

    known_route route;
    int hop_estimate = 0;  // from the direct ping
    bool direct_answered = false;
    int highest_answered_hop = 0;

    int rounds_traced = 0;
    int first_round = -1;
    int last_round = -1;
    int last_full_round = -1;

    bool answered = false;  // at some time
    bool answered_last_round = false;
    bool alerted = false;  // "stopped answering" was written
    int answer_streak = 0;
    int fail_streak = 0;
    int fail_streak_round = 0;
    double fail_streak_since = 0;
    int pending_lost = 0;  // lost probes, held back until it is clear whether only this address died
    bool traced_in_outage = false;

    route_verdict verdict;
    route_verdict candidate;  // the last round's; it takes two rounds in a row that agree

    bool is_fine() const { return answered && !alerted; }
    bool is_given_up() const { return !answered && destination_given_up(rounds_traced, last_round - first_round + 1); }
};

struct probe_result {
    double rtt_ms = -1;
    bool reached = false;  // the address itself answered
    std::string from;

    bool is_lost() const { return rtt_ms < 0; }
    bool is_router() const { return !is_lost() && !reached; }
};

struct path_round {
    int round_number = 0;
    double started_at = 0;
    int primary_index = 0;
    std::string reason;  // why that address is the primary

    per_target<bool> traced{};
    per_target<int> first_ttls{};
    per_target<int> last_ttls{};
    std::vector<probe_plan_entry> plan;
    size_t sent_count = 0;
    per_target<per_hop<probe_result>> results;
};

}  // namespace trace
