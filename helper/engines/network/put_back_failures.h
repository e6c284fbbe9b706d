// Which recorded default routes could not be put back, and why, as far as the log has told it. The service tries them
// again every few seconds: the log tells a failure once while it lasts, and again only when its reason changes or a
// fresh log file has begun, which a user reading that file would otherwise never see.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "helper/engines/network/route_record.h"

namespace lumrel {

class put_back_failures {
public:
    // Whether the log has yet to tell that `failed` could not go back from `record` for `error`, in the log file that
    // is the `log_start`th to begin afresh. It has then.
    bool is_news(std::string_view record, const route& failed, uint32_t error, uint64_t log_start);

    // Forgets the failure of a route that has gone back; whether one had been told.
    bool forget(std::string_view record, const route& gone_back);

    // Forgets the failures of `record` that are not among `still_failing`: the routes went back, or left the record.
    void keep_only(std::string_view record, route_table still_failing);

    // Whether every one of `routes` is a failure of `record` that the log file that is the `log_start`th has told.
    bool all_told(std::string_view record, route_table routes, uint64_t log_start) const;

private:
    struct told {
        std::string record;
        route failed;
        uint32_t error = 0;
        uint64_t log_start = 0;
    };
    std::vector<told> told_;
};

}  // namespace lumrel
