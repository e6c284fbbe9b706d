#include "gui/runtime/retry_after.h"

#include <algorithm>

#include "common/text.h"

uint32_t parse_retry_after_seconds(std::string_view text) {
    text = common::trim(text, " \t");
    common::consume(text, "+");
    uint32_t seconds = 0;
    for (const char digit : text) {
        if (!common::is_digit(digit)) return 0;
        seconds = std::min(seconds * 10 + (digit - '0'), kMaxRetryAfterSeconds);
    }
    return seconds;
}

uint32_t retry_after_for_429(int status, uint32_t first_seconds, uint32_t second_seconds) {
    return status == 429 ? std::min(std::max(first_seconds, second_seconds), kMaxRetryAfterSeconds) : 0;
}
