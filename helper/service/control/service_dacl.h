// Lets ordinary users start and query the service, as the GUI must.
#pragma once

namespace helper {

// Prints its outcome on the console.
bool set_service_dacl();

}  // namespace helper
