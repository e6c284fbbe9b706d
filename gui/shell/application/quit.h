// The ways in which the program ends: quitting, and the reset with or without uninstalling.
#pragma once

// Quits in the background, unless a reset is under way, which ends the program itself.
void appdelegate_quit();

// Stops all work, without logging out, and then has the message loop end. Blocks; not for the main thread.
void appdelegate_quit_app();

// Logs out and erases the settings in the background; then the program is started anew, or removed.
void appdelegate_reset_application(bool uninstall);
