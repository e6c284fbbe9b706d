// Small services of the operating system.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "common/handle.h"

namespace lumrel {

void lumrel_msleep(std::chrono::milliseconds duration);

bool random_bytes(std::span<uint8_t> buffer);

// Overwrites the secret before it lets the memory go.
void wipe(std::string& secret);

bool process_is_elevated();

// Runs `body` on a new thread with the crash handlers. On failure the handle is empty and GetLastError tells why.
common::Handle start_thread(std::function<void()> body);

// Milliseconds of the system's tick count, as the log prints them.
class stopwatch {
public:
    uint64_t elapsed_ms() const { return GetTickCount64() - start_; }

    // What remains of `limit`, as a time-out for Windows' waits.
    DWORD remaining(std::chrono::milliseconds limit) const;

private:
    uint64_t start_ = GetTickCount64();
};

}  // namespace lumrel
