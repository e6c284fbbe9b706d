#include "proxy/upstream/connection_pool.h"

#include <algorithm>
#include <array>

#include "proxy/session/session.h"

namespace drovel {
namespace {

constexpr std::chrono::seconds kRequestTimeout{20};
constexpr std::chrono::milliseconds kRetryDelay{250};

constexpr std::array kResultNames = {"CP_NO_ADDR_FOR_FAMILY", "CP_PENDING_CONNECTION", "CP_NO_CONNECTION"};

}  // namespace

connection_pool::Waiter::Waiter(AddressList targets, pool_options chosen, unsigned request_flags,
                                compound_remote* target)
    : addresses(std::move(targets)), options(std::move(chosen)), flags(request_flags), remote(target) {}

// A stream that was verified less strictly, or against other certificates, must not pass for the waiter's own.
bool connection_pool::Entry::suits(const Waiter& waiter) const {
    return flags == waiter.flags && std::ranges::count(waiter.addresses, address) != 0 &&
           tls_settings_equal(options.tls, waiter.options.tls) && options.cp_strict_tls == waiter.options.cp_strict_tls;
}

connection_pool::~connection_pool() {
    for (const Entry& entry : entries_) {
        ++(entry.is_pending() ? stats.connections_aborted : stats.pooled_connections_discarded);
    }
}

void connection_pool::start_connection(proxy_session& session, const AddressList& addresses,
                                       const pool_options& options, unsigned flags, PoolCallbacks callbacks) {
    const auto request = add_request(session, {Waiter(addresses, options, flags)}, std::move(callbacks));
    if (serve_from_idle(request)) return;

    const Result v4 = start_attempts(*request, request->waiters.front(), false);
    const Result v6 = start_attempts(*request, request->waiters.front(), true);
    if (v4 == Result::CP_PENDING_CONNECTION || v6 == Result::CP_PENDING_CONNECTION) return;
    log_error(&session, "Could not start a connection to %s IPv4=%s IPv6=%s",
              addresses.empty() ? "" : addresses.front().text().c_str(), kResultNames[static_cast<size_t>(v4)],
              kResultNames[static_cast<size_t>(v6)]);
    fail(request);
}

void connection_pool::connect_via_remotes(proxy_session& session, const RemoteChoice& remotes,
                                          PoolCallbacks callbacks) {
    std::vector<Waiter> waiters;
    for (size_t index = 0; index < remotes.size(); ++index) {
        compound_remote& remote = remotes[index];
        waiters.emplace_back(remote.endpoint.addresses, remote.options, CP_FLAG_VPN_LIST, &remote);
    }
    const auto request = add_request(session, std::move(waiters), std::move(callbacks));
    if (!serve_from_idle(request) && !start_all_attempts(*request)) fail(request);
}

bool connection_pool::has_idle_connection(const AddressList& addresses, const pool_options& options, unsigned flags) {
    return find_idle(Waiter(addresses, options, flags)) != entries_.end();
}

void connection_pool::release_connection(const SocketAddress& peer) {
    if (const auto held = handed_over_.find(peer); held != handed_over_.end()) handed_over_.erase(held);
    if (!requests_.empty()) retry_timer_.add(std::chrono::seconds(0));
}

void connection_pool::forget_session(const proxy_session& session) {
    entries_.remove_if([&](const Entry& entry) { return entry.dialer->owner == &session; });
    requests_.remove_if([&](const Request& request) { return request.session == &session; });
    check_wait_at_cap();
}

connection_pool::RequestIterator connection_pool::add_request(proxy_session& session, std::vector<Waiter> waiters,
                                                              PoolCallbacks callbacks) {
    const auto request = requests_.emplace(requests_.end());
    request->session = &session;
    request->callbacks = std::move(callbacks);
    request->waiters = std::move(waiters);
    request->generation = generation_;
    request->timeout.emplace([this, request] { fail(request); }).add(kRequestTimeout);
    return request;
}

connection_pool::RequestIterator connection_pool::find_request(const LogContext* session) {
    return std::ranges::find_if(requests_, [&](const Request& request) { return request.session == session; });
}

connection_pool::EntryIterator connection_pool::find_idle(const Waiter& waiter) {
    if (waiter.flags & CP_FLAG_EXCLUSIVE) return entries_.end();
    return std::ranges::find_if(entries_,
                                [&](const Entry& entry) { return !entry.is_pending() && entry.suits(waiter); });
}

bool connection_pool::serve_from_idle(RequestIterator request) {
    for (const Waiter& waiter : request->waiters) {
        const auto entry = find_idle(waiter);
        if (entry == entries_.end()) continue;
        ++stats.pooled_connections_used;
        hand_over(entry, request, waiter);
        return true;
    }
    return false;
}

void connection_pool::hand_over(EntryIterator entry, RequestIterator request, const Waiter& waiter) {
    PooledConnection connection{entry->dialer->take_stream(), entry->address, waiter.remote};
    if (waiter.remote) handed_over_.insert(entry->address);
    const auto on_connected = std::move(request->callbacks.on_connected);

    // The session's other attempts go on, for whoever wants them.
    entries_.erase(entry);
    for (Entry& other : entries_) {
        if (other.dialer->owner == request->session) other.dialer->owner = nullptr;
    }
    requests_.erase(request);
    check_wait_at_cap();
    on_connected(std::move(connection));
}

void connection_pool::fail(RequestIterator request) {
    const auto on_failed = std::move(request->callbacks.on_failed);
    forget_session(*request->session);
    on_failed();
}

// A request that comes to wait at the cap after all that waited there have left starts a wait of its own.
void connection_pool::check_wait_at_cap() {
    if (std::ranges::none_of(requests_, &Request::waits_at_cap)) cap_.end_wait();
}

void connection_pool::on_dialed(EntryIterator entry, DialResult result) {
    if (entry->past_cap) {
        entry->past_cap = false;
        cap_.probe_ended(result == DialResult::connected, Clock::now());
    }
    if (result == DialResult::connected) return on_entry_connected(entry);
    if (result != DialResult::expired) return on_entry_failed(entry, result);
    ++stats.pooled_connections_timed_out;
    entries_.erase(entry);
}

void connection_pool::on_entry_connected(EntryIterator entry) {
    if (entry->flags & CP_FLAG_VPN_LIST) cap_.count_success(open_to_remotes());
    fail_list_.mark_reached(entry->address, Clock::now());

    for (auto request = requests_.begin(); request != requests_.end(); ++request) {
        for (const Waiter& waiter : request->waiters) {
            if (!entry->suits(waiter)) continue;
            // The entry's owner, if it loses its connection to an older request, has to try again.
            if (entry->dialer->owner && entry->dialer->owner != request->session) arm_retry();
            return hand_over(entry, request, waiter);
        }
    }
    const pool_options& options = entry->options;
    entry->dialer->owner = nullptr;
    entry->dialer->keep_idle(
        std::chrono::seconds(entry->flags & CP_FLAG_HOST ? options.cp_host_timeout : options.cp_vpn_timeout));
    ++stats.connections_pooled;
}

void connection_pool::on_entry_failed(EntryIterator entry, DialResult result) {
    const LogContext* owner = entry->dialer->owner;
    const bool is_upstream = entry->flags & CP_FLAG_VPN_LIST;
    const std::chrono::seconds ttl(entry->options.cp_connection_failure_ttl);

    if (is_upstream && result == DialResult::refused && is_blamed_on_cap(*entry)) {
        fail_list_.excuse(entry->address);
        entries_.erase(entry);
        return arm_retry();
    }
    if (result != DialResult::untrusted) {
        fail_list_.mark_unreachable(entry->address, {ttl, is_upstream, entry->probe}, Clock::now());
    }
    entries_.erase(entry);
    // A remote with a bad certificate is not tried again at once; the request waits for the others.
    if (is_upstream && result == DialResult::untrusted) return;
    if (owner) {
        check_last_attempt(owner, ttl.count() != 0);
    } else if (!requests_.empty()) {
        arm_retry();
    }
}

// A remote that refuses while it has no connection with us is down, not full.
bool connection_pool::is_blamed_on_cap(const Entry& entry) {
    const auto is_idle_there = [&](const Entry& other) {
        return !other.is_pending() && other.address == entry.address;
    };
    if (!handed_over_.contains(entry.address) && std::ranges::none_of(entries_, is_idle_there)) return false;
    cap_.reset_successes();
    cap_.learn_connection_cap(open_to_remotes());
    return true;
}

// Without a fail list to skip the address, retrying at once would hammer it.
void connection_pool::check_last_attempt(const LogContext* owner, bool may_retry_at_once) {
    const auto request = find_request(owner);
    if (request == requests_.end()) return;
    if (std::ranges::any_of(entries_, [&](const Entry& entry) { return entry.dialer->owner == owner; })) return;
    if (!(request->waiters.front().flags & CP_FLAG_VPN_LIST)) return fail(request);
    may_retry_at_once ? retry_request(request) : arm_retry();
}

void connection_pool::arm_retry() {
    if (!retry_timer_.is_added()) retry_timer_.add(kRetryDelay);
}

// A callback may add and remove requests, so the search starts anew after each.
void connection_pool::retry_all() {
    ++generation_;
    const auto is_unvisited = [&](const Request& request) { return request.generation != generation_; };
    for (RequestIterator request; (request = std::ranges::find_if(requests_, is_unvisited)) != requests_.end();) {
        request->generation = generation_;
        retry_request(request);
    }
}

void connection_pool::retry_request(RequestIterator request) {
    if (start_all_attempts(*request)) return;
    for (const Waiter& waiter : request->waiters) {
        const auto is_coming = [&](const Entry& entry) { return entry.is_pending() && entry.suits(waiter); };
        if (std::ranges::any_of(entries_, is_coming)) return arm_retry();
    }
    fail(request);
}

}  // namespace drovel
