// Finds out, and words, how the routes to the other server addresses relate to the primary's.
#pragma once

#include <span>
#include <string>

#include "gui/trace/probes/path/path_records.h"

namespace trace {

// Takes one more round's knowledge into the target's verdict.
void compare_route(path_target& target, const path_target& primary);

// Whether an address from which something has been heard still lacks its verdict.
bool awaits_route_verdict(std::span<const path_target> targets, int primary);

// For example "1 leaves the primary's at hop 4 (192.0.2.7), 2 take the same route"; empty when nothing is known.
std::string routes_text(std::span<const path_target> targets, int primary);

}  // namespace trace
