#include "helper/engines/network/put_back_failures.h"

#include <algorithm>

namespace lumrel {

bool put_back_failures::is_news(std::string_view record, const route& failed, uint32_t error, uint64_t log_start) {
    const told now{std::string(record), failed, error, log_start};
    const auto known =
        std::ranges::find_if(told_, [&](const told& each) { return each.record == record && each.failed == failed; });
    if (known == told_.end()) {
        told_.push_back(now);
        return true;
    }
    const bool news = known->error != error || known->log_start != log_start;
    *known = now;
    return news;
}

bool put_back_failures::forget(std::string_view record, const route& gone_back) {
    return std::erase_if(told_, [&](const told& each) { return each.record == record && each.failed == gone_back; }) >
           0;
}

void put_back_failures::keep_only(std::string_view record, route_table still_failing) {
    std::erase_if(told_, [&](const told& each) {
        return each.record == record && std::ranges::find(still_failing, each.failed) == still_failing.end();
    });
}

bool put_back_failures::all_told(std::string_view record, route_table routes, uint64_t log_start) const {
    return std::ranges::all_of(routes, [&](const route& each) {
        return std::ranges::any_of(told_, [&](const told& known) {
            return known.record == record && known.failed == each && known.log_start == log_start;
        });
    });
}

}  // namespace lumrel
