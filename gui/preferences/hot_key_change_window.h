// The window "Modify Hotkey": captures a key combination and applies it when it closes.
#pragma once

#include <functional>

#include "gui/settings/hot_key.h"

// `completion` is called after the user has closed the window.
void show_hot_key_change_window(HotKeyType type, std::function<void()> completion);

// Applies nothing and calls no completion.
void destroy_hot_key_change_window();
