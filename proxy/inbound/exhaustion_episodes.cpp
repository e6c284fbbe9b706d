#include "proxy/inbound/exhaustion_episodes.h"

#include <utility>

namespace drovel {

std::optional<ExhaustionEpisodes::Untold> ExhaustionEpisodes::failed(Clock::time_point now) {
    if (!episode_) episode_.emplace(Episode{now});
    ++episode_->failed_accepts;
    if (episode_->told || (last_line_ && now - *last_line_ < kPairSpacing)) return std::nullopt;
    episode_->told = true;
    last_line_ = now;
    return std::exchange(untold_, {});
}

std::optional<ExhaustionEpisodes::Ended> ExhaustionEpisodes::accepted(Clock::time_point now) {
    if (!episode_) return std::nullopt;
    const Episode ended = *std::exchange(episode_, std::nullopt);
    if (!ended.told) {
        ++untold_.episodes;
        untold_.failed_accepts += ended.failed_accepts;
        return std::nullopt;
    }
    last_line_ = now;
    return Ended{ended.failed_accepts, now - ended.began};
}

}  // namespace drovel
