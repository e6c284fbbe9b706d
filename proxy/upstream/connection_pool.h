// The source of every outbound TCP connection. It races attempts, hands the first to finish to the oldest request
// that it suits, and keeps the others idle for later requests.
#pragma once

#include <list>
#include <set>

#include "proxy/upstream/attempt_gates.h"
#include "proxy/upstream/connection_cap.h"
#include "proxy/upstream/dialer.h"
#include "proxy/upstream/fail_list.h"

namespace drovel {

struct proxy_session;

// Whether a connection has TLS follows from its options.
enum PoolFlag : unsigned {
    CP_FLAG_VPN_LIST = 1,   // to a remote: the fail list and the connection cap apply
    CP_FLAG_HOST = 4,       // to a host itself
    CP_FLAG_EXCLUSIVE = 8,  // no idle connection, one attempt at a time
};

struct PooledConnection {
    StreamPtr stream;
    SocketAddress peer;
    compound_remote* remote = nullptr;  // none for a host
};

// Exactly one of the two runs, perhaps before the request returns, unless the session is forgotten first.
struct PoolCallbacks {
    std::function<void(PooledConnection)> on_connected;
    std::function<void()> on_failed;
};

// A session has one request at a time.
class connection_pool {
public:
    connection_pool() = default;
    ~connection_pool();

    void start_connection(proxy_session& session, const AddressList& addresses, const pool_options& options,
                          unsigned flags, PoolCallbacks callbacks);

    // Tries all the remotes at once.
    void connect_via_remotes(proxy_session& session, const RemoteChoice& remotes, PoolCallbacks callbacks);

    bool has_idle_connection(const AddressList& addresses, const pool_options& options, unsigned flags);

    // A connection to a remote, handed out earlier, was closed.
    void release_connection(const SocketAddress& peer);

    // Drops the session's request and its attempts, without a callback.
    void forget_session(const proxy_session& session);

private:
    enum class Result { CP_NO_ADDR_FOR_FAMILY, CP_PENDING_CONNECTION, CP_NO_CONNECTION };

    // One way to serve a request: a host, or one of the remotes.
    struct Waiter : Pooled<connection_waiter_pool> {
        AddressList addresses;
        pool_options options;
        unsigned flags = 0;
        compound_remote* remote = nullptr;
        bool skip_logged = false;

        Waiter(AddressList targets, pool_options chosen, unsigned request_flags, compound_remote* target = nullptr);
    };

    struct Request {
        proxy_session* session = nullptr;
        PoolCallbacks callbacks;
        std::vector<Waiter> waiters;
        std::optional<Timer> timeout;
        uint64_t generation = 0;    // of the last retry pass that visited it
        bool waits_at_cap = false;  // once the learned cap held it back or let it past as the probe, until it leaves
    };

    // An attempt under way, or an idle connection.
    struct Entry : Pooled<connection_entry_pool> {
        SocketAddress address;
        pool_options options;
        unsigned flags = 0;
        bool probe = false;     // of a recently unreachable address
        bool past_cap = false;  // the probe past the learned cap, until it reports
        std::optional<Dialer> dialer;

        bool is_pending() const { return !dialer->is_connected(); }
        bool suits(const Waiter& waiter) const;
    };

    using RequestIterator = std::list<Request>::iterator;
    using EntryIterator = std::list<Entry>::iterator;

    struct Walk;

    // Requests and their outcomes: connection_pool.cpp
    RequestIterator add_request(proxy_session& session, std::vector<Waiter> waiters, PoolCallbacks callbacks);
    RequestIterator find_request(const LogContext* session);
    EntryIterator find_idle(const Waiter& waiter);
    bool serve_from_idle(RequestIterator request);
    void hand_over(EntryIterator entry, RequestIterator request, const Waiter& waiter);
    void fail(RequestIterator request);
    void check_wait_at_cap();
    void on_dialed(EntryIterator entry, DialResult result);
    void on_entry_connected(EntryIterator entry);
    void on_entry_failed(EntryIterator entry, DialResult result);
    bool is_blamed_on_cap(const Entry& entry);
    void check_last_attempt(const LogContext* owner, bool may_retry_at_once);
    void arm_retry();
    void retry_all();
    void retry_request(RequestIterator request);

    // Which attempts to start: pool_attempts.cpp
    bool start_all_attempts(Request& request);
    Result start_attempts(Request& request, Waiter& waiter, bool is_v6);
    bool walk_addresses(Walk& walk);
    bool may_attempt(Walk& walk, const SocketAddress& address);
    Gate busy_test(const GateFacts& facts);
    GateFacts gate_facts(const Waiter& waiter, const SocketAddress& address);
    bool is_probing_past_cap() const;
    bool start_entry(const Walk& walk, const SocketAddress& address);
    unsigned open_to_remotes() const;

    std::list<Request> requests_;  // the oldest first
    std::list<Entry> entries_;
    std::multiset<SocketAddress> handed_over_;  // connections to remotes that sessions hold
    FailList fail_list_;
    ConnectionCap cap_;
    Timer retry_timer_{[this] { retry_all(); }};
    uint64_t generation_ = 0;
};

// Exists while the event loop is open.
inline std::optional<connection_pool> outbound_pool;

}  // namespace drovel
