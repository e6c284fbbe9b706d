// Where the trace window goes when it first appears.
#pragma once

#include "common/win32.h"

// Right of the main window; else left of it; else below it. In pixels.
POINT position_beside(const RECT& main, SIZE size, const RECT& work_area, int gap);

// At its saved position when that is on a monitor, else beside the main window.
void place_trace_window(HWND window);

void save_trace_window_position(HWND window);
