// The display's scale. All sizes in the GUI's code are device-independent pixels (DIP), 96 to the inch.
#pragma once

// Start-up calls this once with the screen's dots per inch; returns the scale in percent.
int set_dpi(int dpi);

// DIP to pixels.
int scale_by_dpi(int length);
