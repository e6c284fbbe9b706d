// The little that the portable part of the runtime asks of the operating system.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace host {

// Monotonic, and standing still while the computer sleeps or hibernates.
std::chrono::nanoseconds awake_time();

// The seconds by which local time is ahead of UTC at that moment; nothing when the system cannot tell.
std::optional<int64_t> utc_offset_at(int64_t seconds_since_1970);

// Hands the line to a debugger and breaks into it, if one is attached.
void alert_debugger(const std::string& line);

void show_message_box(const std::wstring& title, const std::wstring& text);
[[noreturn]] void exit_process(int code);

}  // namespace host
