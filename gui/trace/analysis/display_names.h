// The names under which the report shows apps. Traces from macOS name bundles and helpers "for" an app.
#pragma once

#include <string>
#include <string_view>

#include "gui/trace/analysis/trace_part.h"

namespace trace {

std::string display_name_of_process(std::string_view name, std::string_view path);
std::string display_name_of_app(const trace_part& part, const std::string& app);

// Takes in "<pid> <name>: <path>".
void read_process_line(trace_part& part, std::string_view text);

}  // namespace trace
