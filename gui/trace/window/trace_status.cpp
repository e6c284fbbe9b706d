#include "gui/trace/window/trace_status.h"

#include <ctime>

#include "common/win32.h"
#include "gui/runtime/text.h"
#include "gui/trace/session/connectivity_trace.h"
#include "gui/trace/session/trace_files.h"

namespace {

// In the user's own time format, without seconds.
std::wstring format_clock_time(std::time_t time) {
    const std::tm* local = std::localtime(&time);
    if (!local) return {};
    const SYSTEMTIME clock{.wHour = static_cast<WORD>(local->tm_hour), .wMinute = static_cast<WORD>(local->tm_min)};
    wchar_t text[64];
    return GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &clock, nullptr, text, std::size(text)) ? text : L"";
}

}  // namespace

TraceFacts TraceFacts::read() {
    const int64_t started_at = connectivity_trace::started_at();
    return {.running = started_at != 0,
            .exporting = connectivity_trace::exporting(),
            .exported = connectivity_trace::exported(),
            .size = connectivity_trace::trace_size(),
            .started_at = started_at};
}

std::wstring trace_status_text(const TraceFacts& facts, bool stopping, const std::wstring& last_export_path) {
    if (stopping) return L"Stopping…";
    if (facts.running)
        return L"Running since " + format_clock_time(facts.started_at) + L" · " + format_byte_count(facts.size);
    if (facts.exporting) return L"Exporting…";
    if (facts.size > 0 && !facts.exported) return L"Stopped · " + format_byte_count(facts.size) + L" not exported yet";
    return last_export_path.empty() ? L"Not running" : L"Exported to " + last_export_path;
}
