// Where the windows were last seen, in screen coordinates.
#pragma once

#include "common/win32.h"

// An edge that is not stored reads as 0.
RECT settings_get_main_window_position();
void settings_set_main_window_position(const RECT& position);

// False, and `position` untouched, unless all four edges are stored.
bool settings_get_trace_window_position(RECT& position);
void settings_set_trace_window_position(const RECT& position);
