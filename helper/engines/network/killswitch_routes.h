// The record of the default routes that the kill switch may take away. The service writes the defaults of the start,
// and the kill switch adds each one that it deletes first, since one that is ended before it can put them back
// forgets them; the service then puts them back from here. A record is of one start of Windows: a restarted
// computer builds its routes anew, so one of an earlier start is dropped and nothing in it is put back.
#pragma once

#include "helper/engines/network/killswitch_record.h"

namespace lumrel {

// Adds the default routes of now to the record, to what a record left by a kill switch that ended still holds.
// False when they could not be recorded.
bool record_killswitch_routes();

// What has become of what a kill switch that has ended holds away: the defaults of its record of this start of
// Windows, and those that a teardown left to it in the connection's record, or will leave to it once the engine that
// took them has ended (killswitch_record.h). A router's advertisement, a new lease or another adapter can bring a
// default route back before the kill switch is stopped. Nothing without a record of its own: it has been stopped.
killswitch_hold dead_killswitch_hold();

// Whether that holds the network closed: a killed kill switch left what it took away for a user who may still want
// the network closed, and a teardown while it ran left it the defaults that the connection's engine had taken.
bool killswitch_record_closes_network();

// Whether the connection's record holds defaults that a teardown left away for the kill switch, and no running
// connection's.
bool connection_record_is_left_to_killswitch();

// Whether each default that a kill switch that has ended still holds away, in its record and in what a teardown left
// to it, is one that could not go back before and whose failure the log has told.
bool left_defaults_are_told_failures();

// Puts back what is recorded and still away where its adapter is on that network (lost_default_routes), drops the
// rest with a log line, and removes the record. What could not be put back stays recorded, and the result is false.
bool restore_killswitch_routes();

// Removes the record of a kill switch that holds nothing away, putting nothing back; one of an earlier start of
// Windows is dropped with its log line.
void end_killswitch_record();

// Removes a record of an earlier start of Windows, and says so. True when there was one.
bool drop_killswitch_record_of_earlier_boot();

}  // namespace lumrel
