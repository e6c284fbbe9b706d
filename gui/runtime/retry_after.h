// How long a server asks to be left alone.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr uint32_t kMaxRetryAfterSeconds = 86'400;

// The seconds of a Retry-After header, at most a day. Zero for anything but a positive number, dates included.
uint32_t parse_retry_after_seconds(std::string_view text);

// For status 429 the longer delay, at most a day; zero for any other status.
uint32_t retry_after_for_429(int status, uint32_t first_seconds, uint32_t second_seconds);
