// Runs haltmere, the kill switch, as a child of the service. Whether it runs is looked up anew each time.
#pragma once

namespace lumrel {

// Succeeds without a second instance when it already runs.
bool lumrel_start_killswitch();

// False when it still runs afterwards, or when what it took away could not be put back. It is never terminated for
// being slow, since it has routes to restore.
bool lumrel_stop_killswitch();

// Also when it has ended and what it took away is still away: the network stays closed until it is stopped.
bool lumrel_killswitch_active();

// Also one that an earlier run of the service started, before a client has told its path.
bool lumrel_killswitch_runs();

}  // namespace lumrel
