#include "proxy/base/connection_lines.h"

#include <algorithm>
#include <cinttypes>

#include "common/format.h"

namespace drovel {
namespace {

// Other programs find these by their text, so a line that holds one is never left out.
constexpr std::string_view kReadByOtherPrograms[] = {"Cannot send UDP traffic"};
constexpr std::string_view kDnsTimeout = "Timeout while contacting DNS servers";

bool holds(std::string_view message, std::string_view text) {
    return message.find(text) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> ConnectionLines::admit(std::string_view message, Clock::time_point now) {
    std::optional<std::string> tail;
    if (is_never_left_out(message, now)) {
        tail.emplace();
    } else if (const std::optional<uint64_t> left_out = thinning_.admit(now)) {
        tail = *left_out == 0 ? std::string()
                              : common::format(" (thinned: %" PRIu64
                                               " line(s) about connections' failures left out before this one)",
                                               *left_out);
    }
    if (tail && holds(message, kDnsTimeout)) last_dns_timeout_ = now;
    return tail;
}

bool ConnectionLines::is_never_left_out(std::string_view message, Clock::time_point now) {
    if (std::ranges::any_of(kReadByOtherPrograms, [&](std::string_view text) { return holds(message, text); })) {
        return true;
    }
    return holds(message, kDnsTimeout) && (!last_dns_timeout_ || now - *last_dns_timeout_ >= kDnsTimeoutSpacing);
}

}  // namespace drovel
