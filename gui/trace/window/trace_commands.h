// What the trace window's buttons do, with their questions and warnings. The window must be open.
#pragma once

void start_or_stop_trace();
void export_trace();
void confirm_clear_trace();
void toggle_simple_probing(bool on);
void choose_focus();
void open_exported_trace();  // closes the export when one is open
