// The analysis of a trace: for each app with trouble, what went wrong and the likeliest cause.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/trace/analysis/trace_parser.h"

namespace trace {

struct app_summary {
    std::string name;
    int connections = 0;
    int troubled = 0;

    bool operator==(const app_summary&) const = default;
};

// The report's lines, without line ends. An empty `problem_app` stands for every app with trouble.
std::vector<std::string> analyse(std::string_view text, const std::string& problem_app);

// Those with trouble first, then the busiest.
std::vector<app_summary> list_apps(std::string_view text);

// The same for a text that has been parsed already.
std::vector<std::string> analyse(std::span<const trace_part> parts, const std::string& problem_app);
std::vector<app_summary> list_apps(std::span<const trace_part> parts);

}  // namespace trace
