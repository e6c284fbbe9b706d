// The window "Log viewer", which keeps showing the newest lines of the log. Main thread only.
#pragma once

#include <functional>

#include "gui/shell/log/log_sharing.h"

using ProviderShares = std::function<std::vector<provider_share>()>;

// Creates the window when there is none. `shares` is asked whenever the user wants to mail the log.
void show_log_window(ProviderShares shares);
void close_log_window();

// For the message loop's keyboard handling; null while the window is closed.
HWND log_window();
