// When a session loses its client: one that stalls, and one that the service has not accepted and that stays quiet or
// holds a slot that an accepted client needs. So no number of strangers can keep the service's own client out.
#pragma once

#include <chrono>
#include <optional>
#include <span>

namespace helper {

// Times of a session count from the moment its client connected.
using SessionTime = std::chrono::milliseconds;

struct ReadLimits {
    std::chrono::milliseconds first_frame{30000};      // from connecting
    std::chrono::milliseconds unfinished_frame{5000};  // from its first byte
    std::chrono::milliseconds quiet_stranger{10000};   // from the last frame, until a request is accepted
};

// What the reader knows of its session when it starts a read.
struct ReaderFacts {
    bool any_frame = false;
    SessionTime last_frame{};
    std::optional<SessionTime> unfinished_since;
    bool accepted = false;
};

enum class Lapse { none, no_request, incomplete_frame, quiet_stranger };

// How long the next read may wait, and why the session ends when it waits in vain. Lapse::none waits for ever.
struct ReadWait {
    Lapse lapse = Lapse::none;
    std::chrono::milliseconds timeout{};
};

ReadWait next_read_wait(const ReaderFacts& facts, const ReadLimits& limits, SessionTime now);

struct SessionStanding {
    bool accepted = false;
};

// Which session, in a full table ordered from the oldest, makes room for a new client: the oldest that the service
// has not accepted. None when every session is accepted, and the newcomer is turned away.
std::optional<size_t> session_to_make_room(std::span<const SessionStanding> oldest_first);

}  // namespace helper
