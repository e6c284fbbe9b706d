// The folder that holds the settings, and the names of the files in it.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kProgramSettingsFile = "user_defaults.json";
inline constexpr std::string_view kProvidersFile = "provider_configuration.json";
inline constexpr std::string_view kAccountsFile = "accounts.json";
inline constexpr std::string_view kMasterPasswordFile = "mpwd.json";

// Appended to the name of a file that is moved out of the way instead of being overwritten.
inline constexpr wchar_t kUnreadableSuffix[] = L".unreadable";

// Of the box with which the program ends when it cannot have its settings.
inline constexpr wchar_t kInitializationErrorTitle[] = L"Application initialization error";

// Empty when the folder is unknown.
std::wstring settings_file_path(std::string_view file_name);

// Whether a name may be that of an account's configuration file: no path, and none of the files above.
bool is_configuration_file_name(std::string_view file_name);

// Ends the process when the folder cannot be made.
void ensure_settings_folder();

// Deletes the temporary files that earlier runs left when they ended while saving. Call it before the first read.
void remove_left_over_temporary_files();

// Deletes every *.json file of the folder and logs the outcome.
void delete_settings_files();
