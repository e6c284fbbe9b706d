// Stateless rules for which server address is probed when, and with which TTLs.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace trace {

inline constexpr int kMostTargets = 8;
inline constexpr int kHighestTtl = 30;
inline constexpr int kNoTarget = -1;

// A round's echoes are spread over this long, so that no router is hit by a burst.
inline constexpr double kSendingSeconds = 0.8;

template <typename Value>
using per_target = std::array<Value, kMostTargets>;

// Indexed by hop, from 1.
template <typename Value>
using per_hop = std::array<Value, kHighestTtl + 1>;

// How a round covers the addresses other than the primary.
enum class round_mode { spread, rotate, all };

struct round_mode_inputs {
    bool outage = false;
    bool primary_in_trouble = false;
    bool some_address_fine = false;
    double since_last_reply = 0;
    std::optional<double> since_full_round;
};

// What is known of the way to one address.
struct known_route {
    per_hop<std::string> hop_names;  // the router last seen at each hop
    int destination_hop = 0;         // 0 while unknown
};

struct probe_plan_entry {
    int target = 0;
    int ttl = 0;
    double offset = 0;  // seconds into the round
};

struct planned_connect {
    int target = 0;
    double offset = 0;  // seconds into the 10-second slot
};

int clamp_target_index(int count, int index);

// The j-th address, from 1, that is not the primary.
int other_target_index(int j, int primary);

// How many hops a reply has come, judging by the usual starting TTLs; 0 when that cannot be told.
int hops_from_reply_ttl(int ttl);

round_mode choose_round_mode(const round_mode_inputs& inputs);

// The other address whose turn it is, or kNoTarget: each once in `interval` rounds, or one in every round.
int spread_other_target(int round, int count, int primary, int interval);
int rotate_other_target(int round, int count, int primary);
per_target<bool> choose_traced_targets(int round, int count, int primary, round_mode mode, int others_interval);

int last_ttl(int destination_hop, int hop_estimate, bool gave_up, int highest_answered_hop);

// Where probing of another address starts: the stretch that it shares with the primary needs no probes of its own.
int divergence_ttl(const known_route& route, const known_route& primary, int highest_ttl, bool full_refresh);

// The addresses interleaved, the primary first, each from its last TTL down to its first.
std::vector<probe_plan_entry> plan_probe_slots(const per_target<bool>& traced, int count, int primary,
                                               const per_target<int>& first_ttls, const per_target<int>& last_ttls);

bool stopped_answering_due(int fail_streak, int rounds_since_it_began);
bool destination_given_up(int rounds_traced, int span_of_rounds);

// Seconds into the 10-second slot at which address `number` (from 1) of `count` gets its connection probe.
double connect_probe_offset(int number, int count);

// Where in the ping interval the pings of that address start, as a fraction.
double ping_phase(int index, int count);

// Simple probing: the followed address in every slot, each of the others once a minute.
std::vector<planned_connect> plan_simple_connects(int slot, int count, int followed);

}  // namespace trace
