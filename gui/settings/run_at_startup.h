// Whether Windows starts the program when the user logs on.
#pragma once

bool settings_get_run_at_startup();

// Failures are logged; read the setting again to see what came of it.
void toggle_run_at_startup();
