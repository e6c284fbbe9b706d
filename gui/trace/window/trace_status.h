// What the trace is doing at one moment, and the status line that says so.
#pragma once

#include <cstdint>
#include <string>

struct TraceFacts {
    bool running = false;
    bool exporting = false;
    bool exported = false;
    uint64_t size = 0;
    int64_t started_at = 0;

    static TraceFacts read();

    // Only then can it be analysed, exported or cleared.
    bool is_at_rest() const { return !running && !exporting && size > 0; }
};

std::wstring trace_status_text(const TraceFacts& facts, bool stopping, const std::wstring& last_export_path);
