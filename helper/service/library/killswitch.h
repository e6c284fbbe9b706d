// Runs haltmere, the kill switch, as a child of the service. Whether it runs is looked up anew each time.
#pragma once

#include <string>

namespace lumrel {

// Succeeds without a second instance when it already runs.
bool lumrel_start_killswitch();

// False when it still runs afterwards, or when what it took away could not be put back. It is never terminated for
// being slow, since it has routes to restore.
bool lumrel_stop_killswitch();

// Also when it has ended and what it took away is still away: the network stays closed until it is stopped.
bool lumrel_killswitch_active();

// Where the service and the kill switch record the default routes that it may take away.
std::string killswitch_record_path();

// Also one that an earlier run of the service started, before a client has told its path.
bool lumrel_killswitch_runs();

}  // namespace lumrel
