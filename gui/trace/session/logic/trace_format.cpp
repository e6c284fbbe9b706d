#include "gui/trace/session/logic/trace_format.h"

#include <cstdlib>
#include <ctime>

#include "common/format.h"
#include "gui/runtime/host.h"
#include "gui/trace/analysis/trace_part.h"
#include "gui/trace/session/logic/legend.h"

namespace trace {

std::string local_time_text(int64_t time, const char* strftime_format) {
    const std::optional<int64_t> offset = host::utc_offset_at(time);
    const auto shifted = static_cast<std::time_t>(time + offset.value_or(0));
    const std::tm* local = std::gmtime(&shifted);  // Windows' C library keeps this buffer per thread
    if (!offset || !local) return {};
    char text[64];
    return {text, std::strftime(text, sizeof text, strftime_format, local)};
}

std::string utc_offset_text(int64_t time) {
    const std::optional<int64_t> offset = host::utc_offset_at(time);
    if (!offset) return {};
    const auto minutes = static_cast<int>(std::abs(*offset) / 60);
    return common::format("%c%02d%02d", *offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
}

std::string date_and_zone_text(int64_t time) {
    return local_time_text(time, "%Y-%m-%d %H:%M:%S") + " " + utc_offset_text(time);
}

std::string start_line(int64_t time) {
    return "=== Connectivity trace started " + date_and_zone_text(time) + " ===\n";
}

std::string stop_line(int64_t time) {
    return "=== Connectivity trace stopped " + date_and_zone_text(time) + " ===\n";
}

std::string header_text(int64_t time, const trace_origin& origin, bool simple_probing) {
    const std::string format_line = "# trace format: " + std::to_string(kTraceFormat) + "\n";
    const std::string origin_line = "# app " + origin.app + "; " + origin.windows + "; " + origin.machine + "\n";
    return start_line(time) + format_line + origin_line + legend_text(simple_probing);
}

}  // namespace trace
