// The record of the default routes that the kill switch may take away. It is written before the kill switch starts,
// since one that is ended before it can put them back forgets them; the service then puts them back from here.
#pragma once

#include <string>

namespace lumrel {

std::string killswitch_record_path();

// Adds the default routes of now to the record. False when they could not be recorded.
bool record_killswitch_routes();

// Whether recorded routes are still away, which only a kill switch does, and nothing but its stop undoes.
bool killswitch_routes_are_away();

// Puts back what is recorded and still away, and removes the record. What could not be put back stays recorded,
// and the result is false.
bool restore_killswitch_routes();

}  // namespace lumrel
