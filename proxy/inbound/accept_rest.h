// What a listener does when the system has no socket or memory left for a waiting client: the client still waits, so
// libevent would call the listener again at once, and a busy loop would write a line for every failed accept.
#pragma once

#include <event2/listener.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "proxy/base/event_loop.h"

namespace drovel {

// When a listener tells of its episodes out of sockets: a line when one begins and one when it accepts again. A
// program can end and begin episodes four times a second, so a listener tells at most one pair in any 10 s, and the
// next pair counts the episodes in between.
class ExhaustionEpisodes {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::seconds kPairSpacing{10};

    struct Untold {
        uint64_t episodes = 0;
        uint64_t failed_accepts = 0;
    };
    struct Ended {
        uint64_t failed_accepts = 0;
        Clock::duration lasted{};
    };

    // An accept failed for want of the system's. When the episode's first line is to be written now: the episodes
    // that went untold since the last pair.
    std::optional<Untold> failed(Clock::time_point now);

    // A client was taken. When an episode whose first line was written ends: that episode.
    std::optional<Ended> accepted(Clock::time_point now);

private:
    struct Episode {
        Clock::time_point began;
        uint64_t failed_accepts = 0;
        bool told = false;
    };

    std::optional<Episode> episode_;
    std::optional<Clock::time_point> last_line_;
    Untold untold_;
};

// The listeners of one port, which rest together on the errors of exhaustion, since what the system lacks it lacks
// for the whole process. Other accept errors are lines about peers, who cause them by ending connections early.
class AcceptRest {
public:
    // Short enough that a freed socket serves the next client well within a second; long enough to cost nothing.
    static constexpr std::chrono::milliseconds kRest{250};

    // `name` is what the lines call the listener, such as "listener for service 'proxy'".
    explicit AcceptRest(std::string name) : name_(std::move(name)) {}
    AcceptRest(const AcceptRest&) = delete;
    AcceptRest& operator=(const AcceptRest&) = delete;
    ~AcceptRest();

    // Takes the listener's error callback, for as long as this lives.
    void watch(evconnlistener* listener);

    // A client was taken on one of the listeners.
    void accepted();

    // No rest ends by enabling the listeners again.
    void stop();

private:
    void on_error();
    void wake();

    std::string name_;
    std::vector<evconnlistener*> listeners_;
    ExhaustionEpisodes episodes_;
    Timer rest_{[this] { wake(); }};
};

}  // namespace drovel
