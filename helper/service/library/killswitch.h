// Runs haltmere, the kill switch, as a child of the service. Whether it runs is looked up anew each time.
#pragma once

namespace lumrel {

// Succeeds without a second instance when it already runs.
bool lumrel_start_killswitch();

// False when it still runs afterwards; it is never terminated for being slow, since it has routes to restore.
bool lumrel_stop_killswitch();

bool lumrel_killswitch_active();

}  // namespace lumrel
