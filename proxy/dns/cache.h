// The addresses of the names that were looked up lately.
#pragma once

#include <unordered_map>

#include "proxy/base/state.h"
#include "proxy/net/address.h"

namespace drovel {

class ResolverCache {
public:
    // A name that is there already keeps its addresses and its lifetime.
    void add(const std::string& name, const AddressList& addresses, std::chrono::seconds lifetime,
             Clock::time_point now);
    const AddressList* find(const std::string& name) const;

    // Walks the entries at most once a second.
    void expire(Clock::time_point now);
    void clear() { expire(Clock::time_point::max()); }

private:
    struct Entry {
        AddressList addresses;
        uint64_t id = 0;
        Clock::time_point expiry;
    };

    std::unordered_map<std::string, Entry> entries_;
    uint64_t last_id_ = 0;
    Clock::time_point last_walk_;
};

}  // namespace drovel
