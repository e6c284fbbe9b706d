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

// For a kill switch that has ended, once it holds the network closed no more. Once a default route is back on an
// adapter that it would watch, traffic leaves by it: what may go back then goes back from its record and from what a
// teardown left to it, as at a stop, and the records end. One that holds no default away is ended, and nothing is
// put back, since nothing of it is away: a running connection's engine has taken what is.
void end_dead_killswitch_unless_closed();

// While no kill switch runs or is recorded: the defaults that a teardown left to it and a stop could not put back go
// back as soon as they may, and the record ends once none is left. The user has let the network go; a failure of that
// stop is no reason to keep it closed. It is not the kill switch's doing: one that answered "on" here would be taken
// by a GUI that starts meanwhile for one of its own, and started again once the answer turns to "off".
void put_back_what_a_stop_left_to_killswitch();

// These two act only while tun2proxy is not running; the first only once in the life of the process.
void restore_orphaned_network_state();
void remove_leftover_tun_dns();

}  // namespace lumrel
