// The connection pool's choice of which addresses to try, and how many at once.
#include <algorithm>

#include "proxy/session/session.h"
#include "proxy/upstream/connection_pool.h"

namespace drovel {

// One waiter's way through its addresses of one family.
struct connection_pool::Walk {
    proxy_session& session;
    const Waiter& waiter;
    bool is_v6;
    unsigned size;  // how many attempts it may start
    bool is_first;
    bool probing = false;  // nothing else could be tried, so one recently unreachable address may be
    unsigned started = 0;
    bool deferred = false;
    bool waits_at_cap = false;
    Gate admission = Gate::open;  // of the address in hand
};

// True when an attempt is under way or put off.
bool connection_pool::start_all_attempts(Request& request) {
    bool pending = false;
    for (Waiter& waiter : request.waiters) {
        for (const bool is_v6 : {false, true}) {
            pending |= start_attempts(request, waiter, is_v6) == Result::CP_PENDING_CONNECTION;
        }
        waiter.skip_logged = true;
    }
    return pending;
}

connection_pool::Result connection_pool::start_attempts(Request& request, Waiter& waiter, bool is_v6) {
    if (std::ranges::none_of(waiter.addresses, [&](const SocketAddress& each) { return each.ip.is_v6 == is_v6; })) {
        return Result::CP_NO_ADDR_FOR_FAMILY;
    }
    const unsigned size = waiter.flags & CP_FLAG_HOST ? waiter.options.cp_host_size : waiter.options.cp_vpn_size;
    Walk walk{*request.session, waiter, is_v6, size, !waiter.skip_logged};
    if (waiter.flags & CP_FLAG_EXCLUSIVE) {
        const auto is_own = [&](const Entry& entry) {
            return entry.dialer->owner == request.session && entry.address.ip.is_v6 == is_v6;
        };
        if (std::ranges::any_of(entries_, is_own)) return Result::CP_PENDING_CONNECTION;
        walk.size = 1;
    }

    while (walk_addresses(walk)) {
    }
    if (walk.started == 0 && (waiter.flags & CP_FLAG_VPN_LIST)) {
        walk.probing = true;
        walk.size = 1;
        walk_addresses(walk);
    }
    if (walk.waits_at_cap) request.waits_at_cap = true;
    if (walk.started == 0 && walk.deferred) arm_retry();
    return walk.started != 0 || walk.deferred ? Result::CP_PENDING_CONNECTION : Result::CP_NO_CONNECTION;
}

// One pass over the list. True when it started something and may start more.
bool connection_pool::walk_addresses(Walk& walk) {
    const unsigned before = walk.started;
    for (const SocketAddress& address : walk.waiter.addresses) {
        if (walk.started >= walk.size) return false;
        if (address.ip.is_v6 == walk.is_v6 && may_attempt(walk, address) && start_entry(walk, address)) ++walk.started;
    }
    return walk.started > before;
}

bool connection_pool::may_attempt(Walk& walk, const SocketAddress& address) {
    if (!walk.waiter.options.may_use(address.ip)) {
        if (!walk.probing) log_intermediate(&walk.session, "Skipping lookup result %s", address.ip.text().c_str());
        return false;
    }
    const GateFacts facts = gate_facts(walk.waiter, address);
    walk.admission = busy_test(facts);
    walk.waits_at_cap |= waits_at_cap(facts);
    if (!is_admitted(walk.admission)) {
        walk.deferred = true;
        return false;
    }
    const auto now = Clock::now();
    if (!(walk.waiter.flags & CP_FLAG_VPN_LIST) || !fail_list_.contains(address, now)) return true;

    if (walk.probing) {
        const auto is_under_way = [&](const Entry& entry) { return entry.is_pending() && entry.address == address; };
        if (std::ranges::any_of(entries_, is_under_way)) {
            walk.deferred = true;
            return false;
        }
        if (fail_list_.take_probe(address, now)) return true;
    }
    const auto log = walk.is_first ? log_intermediate : log_verbose;
    log(&walk.session, "Skipping %s: recently unreachable", address.ip.text().c_str());
    return false;
}

Gate connection_pool::busy_test(const GateFacts& facts) {
    const Gate gate = pass_gates(facts);
    if (gate == Gate::cap) arm_retry();
    return gate;
}

GateFacts connection_pool::gate_facts(const Waiter& waiter, const SocketAddress& address) {
    GateFacts facts{.exclusive = (waiter.flags & CP_FLAG_EXCLUSIVE) != 0};
    if (facts.exclusive) return facts;
    if ((waiter.flags & CP_FLAG_VPN_LIST) && cap_.is_learned()) {
        facts.cap = cap_.admit(open_to_remotes(), is_probing_past_cap(), Clock::now());
    }
    facts.retry_armed = retry_timer_.is_added();
    facts.requests = requests_.size();
    for (const Entry& entry : entries_) {
        if (!entry.is_pending()) continue;
        facts.count({.owned = entry.dialer->owner != nullptr,
                     .probe = entry.probe,
                     .here = entry.address == address && entry.suits(waiter)});
    }
    for (const Request& request : requests_) {
        for (const Waiter& other : request.waiters) {
            facts.wanted_here += std::ranges::count(other.addresses, address) != 0 &&
                                 tls_settings_equal(other.options.tls, waiter.options.tls);
        }
        if (facts.wanted_here > facts.holding_here) break;
    }
    return facts;
}

bool connection_pool::is_probing_past_cap() const {
    return std::ranges::any_of(entries_, [](const Entry& entry) { return entry.past_cap; });
}

bool connection_pool::start_entry(const Walk& walk, const SocketAddress& address) {
    const auto entry = entries_.emplace(entries_.end());
    entry->address = address;
    entry->options = walk.waiter.options;
    entry->flags = walk.waiter.flags;
    entry->probe = walk.probing;
    entry->past_cap = walk.admission == Gate::probe_beyond_cap;
    Dialer& dialer =
        entry->dialer.emplace(address, entry->options, [this, entry](DialResult result) { on_dialed(entry, result); });
    dialer.owner = &walk.session;
    if (dialer.start(outbound_bind_for(*walk.session.service, address.ip))) {
        ++stats.connections_attempted;
        if (walk.admission == Gate::raise_cap) cap_.raise();
        if (entry->past_cap) cap_.probe_started();
        return true;
    }
    const std::string reason = describe_socket_error();
    log_error_verbose(&walk.session, "Cannot connect to %s: %s", address.text().c_str(), reason.c_str());
    entries_.erase(entry);
    return false;
}

unsigned connection_pool::open_to_remotes() const {
    const auto own = std::ranges::count_if(entries_, [](const Entry& entry) { return entry.flags & CP_FLAG_VPN_LIST; });
    return static_cast<unsigned>(handed_over_.size() + own);
}

}  // namespace drovel
