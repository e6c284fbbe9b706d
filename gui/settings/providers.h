// The list of accounts in provider_configuration.json, and each account's encrypted configuration file.
#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "gui/settings/stored_account.h"

// An array of objects with "URL", "name", "username", "refreshToken", "identification", "active", "filename" and
// "branded". The refresh tokens are encrypted only on disk.
nlohmann::json settings_get_providers();

// Creates or rewrites the account's entry, and gives it a configuration file when it has none.
bool settings_register_provider(const StoredAccount& account);

// Both give false when the account has no entry or the save failed.
bool settings_update_provider_url(const StoredAccount& account, std::string url);
// Call it while the account still has its old identification. The remembered password moves along.
bool settings_update_provider_identification(const StoredAccount& account, std::string identification);

// Deletes the account's configuration file and keeps its entry. Posts "ConfigurationChanged".
bool settings_remove_provider(const StoredAccount& account);
// Deletes the entry as well. False, and nothing posted, when there is none.
bool settings_delete_provider_entry(const StoredAccount& account);

// The file's path; empty when the account has no entry or the entry no acceptable file name.
std::wstring settings_provider_configuration_file(const StoredAccount& account);
bool settings_write_provider_configuration(const StoredAccount& account);
// An empty object when the file is missing or unreadable.
nlohmann::json settings_read_provider_configuration(const StoredAccount& account);
// The file's text for a reader that takes it apart, as `read_store_file_text` gives it.
bool settings_read_provider_configuration_text(const StoredAccount& account,
                                               const std::function<bool(std::string_view text)>& read);
