#include "proxy/upstream/fail_list.h"

#include <algorithm>

#include "proxy/base/log.h"

namespace drovel {
namespace {

constexpr unsigned kSuccessesToClear = 2;
constexpr unsigned kRepeatedFailures = 2;

unsigned whole(std::chrono::seconds time) {
    return static_cast<unsigned>(time.count());
}

}  // namespace

FailList::connection_pool_fail_entry* FailList::find(const SocketAddress& address, Clock::time_point now) {
    std::erase_if(entries_, [&](const auto& entry) { return entry.second.expiry <= now; });
    const auto entry = entries_.find(address);
    return entry == entries_.end() ? nullptr : &entry->second;
}

bool FailList::contains(const SocketAddress& address, Clock::time_point now) {
    return find(address, now) != nullptr;
}

bool FailList::take_probe(const SocketAddress& address, Clock::time_point now) {
    auto* entry = find(address, now);
    if (!entry || now < entry->next_probe) return false;
    entry->next_probe = now + entry->interval;
    return true;
}

// These lines carry no session: the connectivity trace expects them at the start of a line.
void FailList::mark_unreachable(const SocketAddress& address, const Failure& failure, Clock::time_point now) {
    if (failure.ttl.count() == 0) return;
    auto* entry = find(address, now);
    if (!entry) {
        entry = &entries_[address];
        entry->expiry = now + failure.ttl;
        entry->next_probe = now + entry->interval;
        if (!failure.is_upstream) return;
        return log_intermediate(nullptr, "Unreachable: %s, skipped for up to %u s, next probe in %u s",
                                address.text().c_str(), whole(failure.ttl), whole(entry->interval));
    }
    entry->successes = 0;
    if (!failure.was_probe) return;
    entry->interval = std::min(2 * entry->interval, failure.ttl);
    entry->next_probe = now + entry->interval;
    ++entry->failures;
    log_intermediate(nullptr, "Still unreachable: %s, next probe in %u s (%u failures)", address.text().c_str(),
                     whole(entry->interval), entry->failures);
}

void FailList::mark_reached(const SocketAddress& address, Clock::time_point now) {
    auto* entry = find(address, now);
    if (!entry) return;
    if (++entry->successes < kSuccessesToClear) {
        entry->next_probe = now;
        return log_intermediate(nullptr, "Got through to %s (%u of %u needed to clear it)", address.text().c_str(),
                                entry->successes, kSuccessesToClear);
    }
    log_intermediate(nullptr, "Reachable again: %s", address.text().c_str());
    entries_.erase(address);
}

void FailList::excuse(const SocketAddress& address) {
    const auto entry = entries_.find(address);
    if (entry != entries_.end() && entry->second.failures < kRepeatedFailures) entries_.erase(entry);
}

}  // namespace drovel
