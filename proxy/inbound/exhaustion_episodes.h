// How often a listener tells of its episodes out of sockets, decided apart from the listener so that it can be
// tested on a clock of the test's own.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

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

}  // namespace drovel
