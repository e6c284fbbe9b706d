// Runs haltmere, the kill switch, as a child of the service. Whether it runs is looked up anew each time.
#pragma once

#include <string>

namespace lumrel {

// Succeeds without a second instance when it already runs.
bool lumrel_start_killswitch();

// False when it still runs afterwards, or when what it took away could not be put back. It is never terminated for
// being slow, since it has routes to restore.
bool lumrel_stop_killswitch();

// Also when it has ended and what it took away still holds the network closed: then it stays closed until the kill
// switch is stopped, or until a default route comes back on an adapter that it would watch.
bool lumrel_killswitch_active();

// For a kill switch that has ended without putting its routes back, once a default route has come back by itself (an
// advertisement, a lease, another adapter): the network is open then, so what it took away goes back as well, as far
// as its adapter is still on that network, and the record ends. Otherwise one family could stay closed while the
// other leaves in the clear. The service calls it every few seconds, and before it starts a connection, under the
// library lock. Once a stop has ended its record, what a teardown left to it and the stop could not put back goes back
// as soon as it may: the user has let the network go.
void lumrel_look_at_killswitch_record();

// Where the service and the kill switch record the default routes that it may take away.
std::string killswitch_record_path();

// Also one that an earlier run of the service started, before a client has told its path.
bool lumrel_killswitch_runs();

}  // namespace lumrel
