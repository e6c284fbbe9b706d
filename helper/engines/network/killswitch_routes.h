// The record of the default routes that the kill switch may take away. The service writes the defaults of the start,
// and the kill switch adds each one that it deletes first, since one that is ended before it can put them back
// forgets them; the service then puts them back from here.
#pragma once

#include <string>

namespace lumrel {

// Adds the default routes of now to the record. False when they could not be recorded.
bool record_killswitch_routes();

// Whether recorded routes are still away, which only a kill switch does, and nothing but its stop undoes.
bool killswitch_routes_are_away();

// Puts back what is recorded and still away, and removes the record. What could not be put back stays recorded,
// and the result is false.
bool restore_killswitch_routes();

}  // namespace lumrel
