// The addresses that recently could not be reached, and when each may be probed again.
#pragma once

#include <map>

#include "proxy/base/mempool.h"
#include "proxy/base/state.h"
#include "proxy/net/address.h"

namespace drovel {

class FailList {
public:
    struct Failure {
        std::chrono::seconds ttl;  // 0: it is not remembered
        bool is_upstream = false;
        bool was_probe = false;
    };

    bool contains(const SocketAddress& address, Clock::time_point now);

    // True when a listed address is due, which puts its next probe off.
    bool take_probe(const SocketAddress& address, Clock::time_point now);

    void mark_unreachable(const SocketAddress& address, const Failure& failure, Clock::time_point now);
    void mark_reached(const SocketAddress& address, Clock::time_point now);

    // The address refused only for having too many connections: forgets it unless it has failed repeatedly.
    void excuse(const SocketAddress& address);

private:
    struct connection_pool_fail_entry : Pooled<connection_failure_pool> {
        Clock::time_point expiry;
        Clock::time_point next_probe;
        std::chrono::seconds interval{1};
        unsigned failures = 1;
        unsigned successes = 0;
    };

    connection_pool_fail_entry* find(const SocketAddress& address, Clock::time_point now);

    std::map<SocketAddress, connection_pool_fail_entry> entries_;
};

}  // namespace drovel
