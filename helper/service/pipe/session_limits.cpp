#include "helper/service/pipe/session_limits.h"

#include <algorithm>

namespace helper {
namespace {

std::chrono::milliseconds left_of(std::chrono::milliseconds limit, SessionTime since, SessionTime now) {
    return std::max(since + limit - now, std::chrono::milliseconds(0));
}

}  // namespace

ReadWait next_read_wait(const ReaderFacts& facts, const ReadLimits& limits, SessionTime now) {
    // The first frame has its time from the connection, however it arrives.
    if (!facts.any_frame) return {Lapse::no_request, left_of(limits.first_frame, SessionTime(0), now)};

    ReadWait wait;
    const auto consider = [&](Lapse lapse, std::chrono::milliseconds timeout) {
        if (wait.lapse == Lapse::none || timeout < wait.timeout) wait = {lapse, timeout};
    };
    if (facts.unfinished_since) {
        consider(Lapse::incomplete_frame, left_of(limits.unfinished_frame, *facts.unfinished_since, now));
    }
    if (!facts.accepted) consider(Lapse::quiet_stranger, left_of(limits.quiet_stranger, facts.last_frame, now));
    return wait;
}

Placement place_newcomer(std::span<const SessionStanding> oldest_first, bool newcomer_accepted, size_t slots,
                         size_t reserved) {
    const auto stranger = std::ranges::find(oldest_first, false, &SessionStanding::accepted);
    const auto strangers = static_cast<size_t>(std::ranges::count(oldest_first, false, &SessionStanding::accepted));
    const bool free_slot = oldest_first.size() < slots;
    if (free_slot && (newcomer_accepted || strangers + reserved < slots)) return {Placement::Kind::free_slot};
    if (stranger == oldest_first.end()) return {Placement::Kind::refuse};
    return {Placement::Kind::replace, static_cast<size_t>(stranger - oldest_first.begin())};
}

}  // namespace helper
