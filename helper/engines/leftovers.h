// Clears away what a crashed service or a killed engine left behind, and nothing that is another program's.
#pragma once

namespace lumrel {

// Before an engine starts, when no other runs: ends orphaned engines and removes their files, routes and adapters.
void clear_the_way();

// The same, and the machine's proxy and DNS settings too. No configuration exists at that time.
void clean_up_after_earlier_run();

// When the kill switch has stopped: what it took away, and what a teardown left to it. False when a route could not be
// put back.
bool restore_after_killswitch();

// These two act only while tun2proxy is not running; the first only once in the life of the process.
void restore_orphaned_network_state();
void remove_leftover_tun_dns();

}  // namespace lumrel
