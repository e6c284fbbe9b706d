// Makes the process-wide services and wires each to those above it. None of them is ever destroyed.
#pragma once

// Before anything else runs.
void install_process_hooks();

// After the single-instance check, because this writes the log and the settings.
void create_services();

// Prepares crash dumps and the working folder, and says in the log who is running. False ends the start.
bool application_initialize();
