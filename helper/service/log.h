// The service's own lines in the library's log, all of the ordinary level.
#pragma once

#include "helper/service/library/log.h"

namespace helper {

VELQUIN_PRINTF(1, 2) inline void log(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    lumrel::lumrel_log_line(lumrel::kOrdinary, common::vformat(pattern, arguments));
    va_end(arguments);
}

}  // namespace helper
