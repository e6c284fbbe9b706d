// The GUI from its start to its end.
#pragma once

// Returns the exit code: 0 after a normal end, 1 when the start failed or was handed to a running instance, or that
// of a command mode.
int run_application(int show_command);
