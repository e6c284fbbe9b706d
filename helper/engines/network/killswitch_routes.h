// The record of the default routes that the kill switch may take away. The service writes the defaults of the start,
// and the kill switch adds each one that it deletes first, since one that is ended before it can put them back
// forgets them; the service then puts them back from here. A record is of one start of Windows: a restarted
// computer builds its routes anew, so one of an earlier start is dropped and nothing in it is put back.
#pragma once

#include <string>

namespace lumrel {

// Adds the default routes of now to the record. A record left by a kill switch that ended, and that no longer holds
// the network closed, is ended first. False when they could not be recorded.
bool record_killswitch_routes();

// Whether a record of this start of Windows holds the network closed: a killed kill switch left what it took away
// for a user who may still want the network closed. A router's advertisement, a new lease or another adapter can
// bring a default route back before the kill switch is stopped, and then this is false.
bool killswitch_record_closes_network();

// Puts back what is recorded and still away where its adapter is on that network (lost_default_routes), drops the
// rest with a log line, and removes the record. What could not be put back stays recorded, and the result is false.
bool restore_killswitch_routes();

// Removes a record of an earlier start of Windows, and says so. True when there was one.
bool drop_killswitch_record_of_earlier_boot();

}  // namespace lumrel
