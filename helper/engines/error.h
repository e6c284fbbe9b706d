// How reading a file or starting an engine gives up. The kind's operations catch it, undo and report.
#pragma once

#include <stdexcept>
#include <string>

#include "common/format.h"

namespace lumrel {

// Its text goes into logs, so it never holds a secret.
struct engine_error : std::runtime_error {
    explicit engine_error(const std::string& reason) : std::runtime_error(reason) {}

    int line = 0;  // of the connection file; 0 when no single line is at fault
};

[[noreturn]] VELQUIN_PRINTF(1, 2) void give_up(const char* pattern, ...);

}  // namespace lumrel
