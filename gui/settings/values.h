// Typed access to user_defaults.json by key, from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A key that is absent or holds another type reads as false, 0 or "".
bool settings_get_bool(std::string_view key);
int settings_get_int(std::string_view key);
uint64_t settings_get_int64(std::string_view key);
std::string settings_get_string(std::string_view key);

// Each writes the file before it returns, and posts nothing.
void settings_set_bool(std::string_view key, bool value);
void settings_set_int(std::string_view key, int value);
void settings_set_int64(std::string_view key, uint64_t value);
void settings_set_string(std::string_view key, std::string value);

// Also posts "ProgramSettingsChanged".
void settings_set_bool_notify(std::string_view key, bool value);

void post_program_settings_changed();
