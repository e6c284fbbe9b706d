// When a session loses its client: one that stalls, and one that the service has not accepted and that stays quiet or
// holds a slot that another client needs. So no number or speed of strangers can keep the service's own client out.
#pragma once

#include <chrono>
#include <cstdint>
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

// Where a newcomer goes in the table of sessions: into a free slot, into the slot of the session `replaced`, which
// gives it up, or nowhere.
struct Placement {
    enum class Kind { free_slot, replace, refuse };
    Kind kind = Kind::refuse;
    size_t replaced = 0;

    bool operator==(const Placement&) const = default;
};

// Places a newcomer in a table of `slots`, given its open sessions from the oldest, whether the service has accepted
// the newcomer already, and how many slots only accepted newcomers may take. A stranger (a newcomer that the service
// has not accepted) takes a free slot only while strangers hold fewer than `slots - reserved`. Past that, and in a
// full table, the oldest stranger makes room for the newcomer. An accepted session never does, so strangers can
// neither fill the table nor wear out the session of a client that the service accepted when it connected.
Placement place_newcomer(std::span<const SessionStanding> oldest_first, bool newcomer_accepted, size_t slots,
                         size_t reserved);

}  // namespace helper
