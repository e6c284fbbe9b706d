// A window of path statistics as the trace shows it. The texts lack the clock in front and the last line feed.
#pragma once

#include <span>
#include <string>

#include "gui/trace/probes/path/path_window.h"

namespace trace {

// For example "path 3 addr: 1:0.9 2:4.8 3:- 4:11/10% dst:23".
std::string path_line(const path_window& window, size_t target_count);

std::string hop_table(const path_window& window, const std::string& title, std::span<const path_target> targets,
                      double now);

}  // namespace trace
