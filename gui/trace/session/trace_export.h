// Packs a stopped trace, the logs and the analysis into one archive for support.
#pragma once

#include <cstdint>
#include <string>

namespace connectivity_trace {

struct export_result {
    std::wstring error;      // empty on success
    uint64_t size_left = 0;  // of a trace that was exported but could not be removed
};

// Success removes the trace from the trace folder; a failure leaves it untouched. Nothing may write to it meanwhile.
export_result export_job(const std::wstring& path, const std::string& problem_app);

}  // namespace connectivity_trace
