// Chooses the primary: the one server address whose path is traced every second.
#pragma once

#include <string>
#include <vector>

#include "gui/trace/probes/path/probe_planning.h"

namespace trace {

enum class primary_reason { none, watched, busiest, first_answering };

struct primary_proposal {
    int index = kNoTarget;
    primary_reason reason = primary_reason::none;

    bool operator==(const primary_proposal&) const = default;
};

struct primary_choice {
    int index = kNoTarget;
    primary_reason reason = primary_reason::none;
    std::string watch_name;      // of the watched connection that the choice was made for
    primary_proposal candidate;  // another choice, which has to hold for a while first
    double candidate_since = 0;
};

struct address_standing {
    bool answered = false;  // at some time
    bool stopped = false;
    int answer_streak = 0;
};

struct primary_choice_inputs {
    std::vector<address_standing> addresses;
    std::string watch_name;  // empty when no connection is watched
    int watched_index = kNoTarget;
    int busiest_index = kNoTarget;
};

int first_answering_target(const primary_choice& choice, const primary_choice_inputs& inputs);

// Prefers the watched connection's server, then the busiest, then the first that answers. True when the index changed.
bool choose_watched_target(primary_choice& choice, const primary_choice_inputs& inputs, double now);

}  // namespace trace
