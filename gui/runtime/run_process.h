// Runs a short-lived console program without a window and collects what it writes. Windows only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProcessResult {
    bool started = false;
    uint32_t exit_code = 0;  // 259 (STILL_ACTIVE) when the program did not end in time
    std::wstring output;     // standard output and standard error
};

// Blocks until the program closes its output, then up to 10 s for its end. Failures are logged.
ProcessResult run_process(const std::wstring& path, const std::vector<std::wstring>& arguments);

// Windows' text for the code, or "error " and the number.
std::wstring format_system_error(uint32_t code);
