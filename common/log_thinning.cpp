#include "common/log_thinning.h"

#include <algorithm>
#include <utility>

namespace common {

std::optional<uint64_t> LineThinning::admit(Clock::time_point now) {
    if (last_) credit_ = std::min(full_credit_, credit_ + std::max(now - *last_, Clock::duration::zero()));
    last_ = now;
    if (credit_ < spacing_) {
        ++left_out_;
        return std::nullopt;
    }
    credit_ -= spacing_;
    return std::exchange(left_out_, 0);
}

}  // namespace common
