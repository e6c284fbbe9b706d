// Remembers where the main window stands.
#pragma once

void save_window_position();

// Wholly inside the work area of the monitor that the saved place touches; a place on no monitor is ignored.
void restore_window_position();
