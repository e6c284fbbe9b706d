#include "proxy/base/log.h"

#include <algorithm>
#include <mutex>

#include "common/log_thinning.h"
#include "common/text.h"
#include "proxy/base/connection_lines.h"
#include "proxy/base/event_loop.h"
#include "proxy/base/state.h"
#include "proxy/platform/platform.h"

namespace drovel {
namespace {

const Clock::time_point start_time = Clock::now();
std::mutex log_mutex;
File log_file;

std::mutex peer_lines_mutex;
common::LineThinning peer_lines;

std::mutex connection_lines_mutex;
ConnectionLines connection_lines;

std::string line_head(LogLevel level, const LogContext* context) {
    std::string head;
    if (settings.timestamps) {
        const long long elapsed = (Clock::now() - start_time) / std::chrono::microseconds(1);
        head += common::format("%lld.%06lld ", elapsed / 1'000'000, elapsed % 1'000'000);
    }
    if (level >= LOG_VERBOSE) head += "[Debug] ";
    if (context) head += common::format("[%" PRIu64 "] ", context->id);
    if (settings.session_counters && event_loop()) {
        head += common::format("(s=%u d=%u) ", stats.active_sessions.load(), stats.active_dns_sessions.load());
    }
    if (level == LOG_ERROR) head += "ERROR: ";
    return head;
}

// Tabs stay, and as many line breaks as the format itself holds.
void append_escaped(std::string& line, std::string_view message, std::string_view format) {
    auto own_line_breaks = std::ranges::count(format, '\n');
    for (const char c : message) {
        if (!common::is_control(c) || c == '\t' || (c == '\n' && own_line_breaks-- > 0)) {
            line += c;
        } else {
            line += common::format("\\x%02x", c);
        }
    }
}

void write_line(LogLevel level, const LogContext* context, const char* format, std::string_view message,
                std::string_view tail = {}) {
    std::string line = line_head(level, context);
    append_escaped(line, message, format);
    line += tail;

    const std::lock_guard lock(log_mutex);
    if (log_file) {
        file_write_all(log_file, line + "\r\n");
        file_commit(log_file);
    } else {
        write_standard_error(line + "\r\n");
        write_debugger_output(line + "\n");
    }
}

void log_message(LogLevel level, const LogContext* context, const char* format, va_list arguments,
                 std::string_view tail = {}) {
    write_line(level, context, format, common::vformat(format, arguments), tail);
}

// A connection's own errors and warnings: as many as a local program makes connections fail, so they have a budget
// of their own. The budget stays taken until the line is written, as the peers' does.
void log_about_connection(LogLevel level, const LogContext* context, const char* format, va_list arguments) {
    const std::string message = common::vformat(format, arguments);
    const std::lock_guard lock(connection_lines_mutex);
    if (const auto tail = connection_lines.admit(message, ConnectionLines::Clock::now())) {
        write_line(level, context, format, message, *tail);
    }
}

void log_leveled(LogLevel level, const LogContext* context, const char* format, va_list arguments) {
    if (context && (level == LOG_ERROR || level == LOG_WARN)) {
        log_about_connection(level, context, format, arguments);
    } else {
        log_message(level, context, format, arguments);
    }
}

}  // namespace

bool open_log_file(const std::string& path) {
    const std::lock_guard lock(log_mutex);
    log_file = file_open(path, FileMode::create);
    return static_cast<bool>(log_file);
}

void close_log_file() {
    const std::lock_guard lock(log_mutex);
    log_file.reset();
}

// Only the variadic function itself can start its argument list.
#define LOG_ARGUMENTS(threshold, level, context)        \
    if (log_level >= (threshold)) {                     \
        va_list arguments;                              \
        va_start(arguments, format);                    \
        log_leveled(level, context, format, arguments); \
        va_end(arguments);                              \
    }

void log_always(const LogContext* context, const char* format, ...) {
    LOG_ARGUMENTS(LOG_ALWAYS, LOG_ALWAYS, context)
}

void log_error(const LogContext* context, const char* format, ...) {
    LOG_ARGUMENTS(LOG_ERROR, LOG_ERROR, context)
}

void log_warn(const LogContext* context, const char* format, ...) {
    LOG_ARGUMENTS(LOG_WARN, LOG_WARN, context)
}

void log_intermediate(const LogContext* context, const char* format, ...) {
    LOG_ARGUMENTS(LOG_INTERMEDIATE, LOG_INTERMEDIATE, context)
}

void log_verbose(const LogContext* context, const char* format, ...) {
    LOG_ARGUMENTS(LOG_VERBOSE, LOG_VERBOSE, context)
}

void log_yap(const LogContext* context, const char* format, ...) {
    LOG_ARGUMENTS(LOG_YAP, LOG_YAP, context)
}

void log_error_verbose(const LogContext* context, const char* format, ...) {
    LOG_ARGUMENTS(LOG_VERBOSE, LOG_ERROR, context)
}

// The budget stays taken until the line is written, so that a line of the WinDivert worker's and one of the loop's
// cannot pass each other: the count that a line gives is of the lines left out just before it.
void log_about_peer(LogLevel level, const LogContext* context, const char* format, ...) {
    if (log_level < level) return;
    const std::lock_guard lock(peer_lines_mutex);
    const std::optional<uint64_t> left_out = peer_lines.admit(common::LineThinning::Clock::now());
    if (!left_out) return;
    const std::string tail =
        *left_out == 0
            ? std::string()
            : common::format(" (thinned: %" PRIu64 " line(s) about peers' malformed traffic left out before this one)",
                             *left_out);
    va_list arguments;
    va_start(arguments, format);
    log_message(level, context, format, arguments, tail);
    va_end(arguments);
}

bool log_failure(const char* format, ...) {
    LOG_ARGUMENTS(LOG_ERROR, LOG_ERROR, nullptr)
    return false;
}

}  // namespace drovel
