// The command words that administer the service's registration. Each prints its outcome on the console.
#pragma once

namespace helper {

bool install_service();
bool delete_service();

// Installs and starts it anew, whatever was there. The GUI runs this elevated to repair the service.
bool reinstall_service();

bool start_service_cmd();
bool stop_service_cmd();
bool enable_service();
bool disable_service();
bool describe_service();
bool query_service_config();

}  // namespace helper
