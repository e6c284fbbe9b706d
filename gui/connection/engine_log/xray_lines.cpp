#include "gui/connection/engine_log/xray_lines.h"

#include <algorithm>

#include "common/text.h"
#include "ipc/connection_file.h"

using common::contains;

bool is_xray_line_worth_relaying(std::string_view line, bool show_routing_decisions, bool debug_for_trace) {
    if (contains(line, ipc::kXrayApiTag)) return false;
    if (contains(line, "[Debug]") || contains(line, "[Info]")) return !debug_for_trace;
    const bool is_message = contains(line, "[Warning]") || contains(line, "[Error]");
    return is_message || show_routing_decisions || !contains(line, " accepted ");
}

bool is_xray_rejection(std::string_view line) {
    constexpr std::string_view kSigns[] = {"failed to read header", "failed to read response header",
                                           "processed invalid connection", "bad timestamp"};
    return std::ranges::any_of(kSigns, [&](std::string_view sign) { return contains(line, sign); });
}
