// The service's own lines in the library's log, all of the ordinary level.
#pragma once

#include <mutex>

#include "common/log_thinning.h"
#include "helper/service/library/log.h"

namespace helper {

using common::LineThinning;

VELQUIN_PRINTF(1, 2) inline void log(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    lumrel::lumrel_log_line(lumrel::kOrdinary, common::vformat(pattern, arguments));
    va_end(arguments);
}

// Whom a line is about. The service's own clients are those it verified, and on an unsigned service every client;
// the others are strangers, whose lines are thinned (LineThinning) so that no number or speed of them fills the log.
enum class Client { own, stranger };

// One for the whole service, since a flood may take any shape.
struct StrangersLines {
    std::mutex mutex;
    LineThinning thinning;
};

inline StrangersLines& strangers_lines() {
    static StrangersLines lines;
    return lines;
}

VELQUIN_PRINTF(2, 3) inline void log_for(Client client, const char* pattern, ...) {
    std::optional<uint64_t> left_out = 0;
    if (client == Client::stranger) {
        StrangersLines& lines = strangers_lines();
        const std::lock_guard lock(lines.mutex);
        left_out = lines.thinning.admit(LineThinning::Clock::now());
    }
    if (!left_out) return;

    va_list arguments;
    va_start(arguments, pattern);
    std::string line = common::vformat(pattern, arguments);
    va_end(arguments);
    if (*left_out > 0) {
        line += common::format(" (thinned: %llu line(s) for unverified clients left out before this one)",
                               static_cast<unsigned long long>(*left_out));
    }
    lumrel::lumrel_log_line(lumrel::kOrdinary, line);
}

}  // namespace helper
