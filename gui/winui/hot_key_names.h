// Which key combinations can be global hot keys, and how they read.
#pragma once

#include <string>

#include "gui/settings/hot_key.h"

// "Unknown" for a key that cannot be part of a hot key.
std::string key_name(int key_code);

// For example "Ctrl + Alt + V"; empty for a key without a name.
std::string hot_key_text(const HotKey& hot_key);

// Shift alone is not enough, except with a function key.
bool is_valid_hot_key(const HotKey& hot_key);

HotKey default_hot_key(HotKeyType type);

// The stored key, or else the default.
HotKey hot_key_for_type(HotKeyType type);
