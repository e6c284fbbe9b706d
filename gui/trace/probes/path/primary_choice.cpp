#include "gui/trace/probes/path/primary_choice.h"

#include <algorithm>

namespace trace {
namespace {

constexpr double kWatchedHoldSeconds = 10;
constexpr double kOtherHoldSeconds = 30;

bool is_address(const primary_choice_inputs& inputs, int index) {
    return index >= 0 && index < std::ssize(inputs.addresses);
}

bool is_primary_candidate(const primary_choice_inputs& inputs, int index) {
    return is_address(inputs, index) && inputs.addresses[index].answered && !inputs.addresses[index].stopped;
}

primary_proposal propose(const primary_choice& choice, const primary_choice_inputs& inputs) {
    if (!inputs.watch_name.empty() && is_address(inputs, inputs.watched_index)) {
        return {inputs.watched_index, primary_reason::watched};
    }
    if (is_address(inputs, inputs.busiest_index)) return {inputs.busiest_index, primary_reason::busiest};
    return {first_answering_target(choice, inputs), primary_reason::first_answering};
}

// How long a proposal of another address must stand before it is taken.
double hold_seconds(const primary_choice& choice, const primary_choice_inputs& inputs, primary_reason proposed) {
    if (!is_address(inputs, choice.index)) return 0;
    if (proposed == primary_reason::watched) {
        return choice.reason == proposed && choice.watch_name == inputs.watch_name ? kWatchedHoldSeconds : 0;
    }
    return proposed == primary_reason::first_answering && choice.reason == proposed ? 0 : kOtherHoldSeconds;
}

}  // namespace

int first_answering_target(const primary_choice& choice, const primary_choice_inputs& inputs) {
    if (std::ranges::none_of(inputs.addresses, &address_standing::answered)) return 0;
    const bool defended =
        choice.reason == primary_reason::first_answering && is_primary_candidate(inputs, choice.index);
    for (int index = 0; index < std::ssize(inputs.addresses); ++index) {
        if (!is_primary_candidate(inputs, index)) continue;
        if (!defended || index == choice.index || inputs.addresses[index].answer_streak >= 2) return index;
    }
    return is_address(inputs, choice.index) ? choice.index : 0;
}

bool choose_watched_target(primary_choice& choice, const primary_choice_inputs& inputs, double now) {
    if (inputs.addresses.empty()) return false;
    const primary_proposal proposal = propose(choice, inputs);
    const bool changes = proposal.index != choice.index;
    if (changes) {
        if (proposal != choice.candidate) {
            choice.candidate = proposal;
            choice.candidate_since = now;
        }
        if (now - choice.candidate_since < hold_seconds(choice, inputs, proposal.reason)) return false;
    }
    choice = {.index = proposal.index,
              .reason = proposal.reason,
              .watch_name = proposal.reason == primary_reason::watched ? inputs.watch_name : ""};
    return changes;
}

}  // namespace trace
