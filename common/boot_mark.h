// A mark of the current start of Windows, so that a record can tell whether the routes it holds are of this start:
// a restarted computer builds its routes anew.
#pragma once

#include <string>

namespace common {

// The same for every program until a restart or a full shutdown of Windows (a shut down under fast startup
// hibernates the kernel's session and keeps it); empty when it cannot be read. Needs the right to create a key under
// HKEY_LOCAL_MACHINE, as the service and the kill switch have.
std::string this_boot_mark();

}  // namespace common
