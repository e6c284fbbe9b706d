// Locks a client address out of an HTTPS service once it has guessed the password too often within a minute.
#pragma once

#include <map>

#include "common/ip_address.h"
#include "proxy/base/state.h"

namespace drovel {

class AuthFailures {
public:
    void record(const common::IpAddress& client, Clock::time_point now) {
        purge(now);
        ++counters_.try_emplace(client, Counter{now}).first->second.count;
    }

    bool allow(const common::IpAddress& client, Clock::time_point now) {
        purge(now);
        const auto counter = counters_.find(client);
        return counter == counters_.end() || counter->second.count <= kMostFailures;
    }

private:
    static constexpr uint64_t kMostFailures = 5;
    static constexpr std::chrono::seconds kWindow{60};

    struct Counter {
        Clock::time_point created;
        uint64_t count = 0;
    };

    void purge(Clock::time_point now) {
        std::erase_if(counters_, [&](const auto& entry) { return now - entry.second.created > kWindow; });
    }

    std::map<common::IpAddress, Counter> counters_;
};

}  // namespace drovel
