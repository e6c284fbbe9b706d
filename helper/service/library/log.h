// The leveled log that the whole service writes through: standard error and, once a client names one, a file.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "common/format.h"

namespace lumrel {

enum class log_level : uint32_t {
    ordinary = 1,
    verbose = 2,
    fatal = 3,  // ends the process, whether or not the message is written
};

inline constexpr log_level kOrdinary = log_level::ordinary;
inline constexpr log_level kVerbose = log_level::verbose;
inline constexpr log_level kFatal = log_level::fatal;

// From any thread. A line feed is added when the text ends without one.
VELQUIN_PRINTF(2, 3) void lumrel_log(log_level level, const char* pattern, ...);

// For text that is no format. A line feed is always added.
void lumrel_log_line(log_level level, std::string_view text);

// 0 writes nothing; a level above 3 is refused.
bool lumrel_set_log_level(uint32_t level);

// Gets each whole line, one at a time, beside standard error. An empty sink closes the present one.
using log_sink = std::function<void(std::string_view line)>;
void set_log_sink(log_sink sink);

}  // namespace lumrel
