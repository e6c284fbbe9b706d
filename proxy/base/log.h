// The leveled log. Other programs parse its lines, so every text that is logged is an interface.
#pragma once

#include <array>
#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/format.h"

// The two arguments of "%.*s".
#define SPAN(text) static_cast<int>((text).size()), (text).data()

namespace drovel {

enum LogLevel { LOG_ALWAYS, LOG_ERROR, LOG_WARN, LOG_INTERMEDIATE, LOG_VERBOSE, LOG_YAP };

inline constexpr std::array kLogLevelNames = {"",       "LOG_ERROR", "LOG_WARN", "LOG_INTERMEDIATE", "LOG_VERBOSE",
                                              "LOG_YAP"};

// The highest level that is still written.
inline std::atomic<LogLevel> log_level = LOG_ERROR;

// The session that a line is about.
struct LogContext {
    uint64_t id = 0;
};

// Until the file is open, lines go to standard error and the debugger.
bool open_log_file(const std::string& path);
void close_log_file();

// Any thread may log. Control characters in the arguments are escaped, so a peer cannot forge a line. Errors and
// warnings about a session are a connection's own failures, as many as a local program makes connections fail: they
// share a budget of their own (ConnectionLines), apart from the peers', and a line that follows left-out ones says
// how many were left out. The lines that other programs read by their text are never left out.
VELQUIN_PRINTF(2, 3) void log_always(const LogContext* context, const char* format, ...);
VELQUIN_PRINTF(2, 3) void log_error(const LogContext* context, const char* format, ...);
VELQUIN_PRINTF(2, 3) void log_warn(const LogContext* context, const char* format, ...);
VELQUIN_PRINTF(2, 3) void log_intermediate(const LogContext* context, const char* format, ...);
VELQUIN_PRINTF(2, 3) void log_verbose(const LogContext* context, const char* format, ...);
VELQUIN_PRINTF(2, 3) void log_yap(const LogContext* context, const char* format, ...);

// An error that is expected in normal running: written only from LOG_VERBOSE on.
VELQUIN_PRINTF(2, 3) void log_error_verbose(const LogContext* context, const char* format, ...);

// A line that a peer's malformed or unwanted traffic causes, as fast as the peer sends. All such lines share one
// budget for the whole program (common::LineThinning), so that no peer decides how much is written; a line that
// follows left-out ones says how many were left out. A connection's own failure is not one of these.
VELQUIN_PRINTF(3, 4) void log_about_peer(LogLevel level, const LogContext* context, const char* format, ...);

// Logs an error that belongs to no session and returns false.
VELQUIN_PRINTF(1, 2) bool log_failure(const char* format, ...);

}  // namespace drovel
