// The window "Modify Rule": changes the value and the type of one bypass rule.
#pragma once

#include <functional>

#include "common/bypass/rule.h"
#include "common/win32.h"

// Gets the valid, changed rule in a main-queue job. True closes the window.
using SaveRule = std::function<bool(const BypassRule& changed)>;

void show_bypass_rule_change_window(const BypassRule& rule, SaveRule save);

// A save that is still queued is dropped.
void destroy_bypass_rule_change_window();

// For the message loop's keyboard handling; null while the window is closed.
HWND bypass_rule_change_window();
