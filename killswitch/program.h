// haltmere's frame: the notifications and polls that drive the kill switch, and every way of stopping it.
#pragma once

#include <string>
#include <vector>

namespace killswitch {

// Returns the exit code, with the routes put back.
int run_program(const std::vector<std::string>& arguments);

}  // namespace killswitch
