// Counts the short-lived records by kind, to report those that were never released.
// They live on the ordinary heap, where the sanitizers see a use after free.
#pragma once

#include <cstddef>

namespace drovel {

struct mempool {
    const char* name;
    size_t in_use = 0;
};

inline mempool session_pool{"sessions"};
inline mempool dns_query_pool{"dns_queries"};
inline mempool dns_query_relay_pool{"dns_query_relays"};
inline mempool data_table_entry_pool{"data_table_entries"};
inline mempool connection_entry_pool{"conn pool entries"};
inline mempool connection_waiter_pool{"conn pool waitlist"};
inline mempool connection_failure_pool{"conn pool faillist"};

// The base of a record that is counted in `Pool`.
template <mempool& Pool>
struct Pooled {
    Pooled() { ++Pool.in_use; }
    Pooled(const Pooled&) : Pooled() {}
    Pooled& operator=(const Pooled&) = default;
    ~Pooled() { --Pool.in_use; }
};

// Names on standard error each pool that still has records.
void report_pool_leaks();

}  // namespace drovel
