#include "proxy/dns/cache.h"

#include "proxy/base/log.h"

namespace drovel {

void ResolverCache::add(const std::string& name, const AddressList& addresses, std::chrono::seconds lifetime,
                        Clock::time_point now) {
    if (lifetime.count() == 0 || addresses.empty() || entries_.contains(name)) return;
    entries_[name] = {addresses, ++last_id_, now + lifetime};
    log_yap(nullptr, "Added resolv cache entry for hostname %s [%" PRIu64 "] [active cache entries: %zu]", name.c_str(),
            last_id_, entries_.size());
}

const AddressList* ResolverCache::find(const std::string& name) const {
    const auto entry = entries_.find(name);
    return entry == entries_.end() ? nullptr : &entry->second.addresses;
}

void ResolverCache::expire(Clock::time_point now) {
    if (now - last_walk_ < std::chrono::seconds(1)) return;
    last_walk_ = now;
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (entry->second.expiry > now) {
            ++entry;
            continue;
        }
        log_yap(nullptr, "Deleted resolv cache entry [%" PRIu64 "] [active cache entries: %zu]", entry->second.id,
                entries_.size() - 1);
        entry = entries_.erase(entry);
    }
}

}  // namespace drovel
