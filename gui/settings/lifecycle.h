// The settings as a whole: bringing them up, letting go of them and erasing them.
#pragma once

// Call once at start-up, before any setting is read. Makes the folder and the master password, fills in missing
// defaults and runs the one-time steps. Ends the process when the folder or the password cannot be had.
void register_setting_defaults();

// Forgets everything that is held in memory; a later access reads the files again.
void settings_release_all();

// Deletes the settings files. From then on this process writes none, and its saves report success.
void erase_settings();
