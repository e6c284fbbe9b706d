// The helper as a Windows service: its states, and the controls that the Service Control Manager sends it.
#pragma once

namespace helper {

// Returns when the service has stopped; false at once unless the Service Control Manager started the process.
bool run_service_dispatcher();

}  // namespace helper
