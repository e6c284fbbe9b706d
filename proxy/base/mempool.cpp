#include "proxy/base/mempool.h"

#include "common/format.h"
#include "proxy/platform/platform.h"

namespace drovel {

void report_pool_leaks() {
    for (const mempool* pool : {&session_pool, &dns_query_pool, &dns_query_relay_pool, &data_table_entry_pool,
                                &connection_entry_pool, &connection_waiter_pool, &connection_failure_pool}) {
        if (pool->in_use == 0) continue;
        write_standard_error(common::format("mempool %s still has %zu objects!\n", pool->name, pool->in_use));
    }
}

}  // namespace drovel
