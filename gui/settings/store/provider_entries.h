// The entries of provider_configuration.json, one for each account, and their upkeep. Callers hold the store's lock.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

// The document's "providers"; made an empty array when it is anything else.
nlohmann::json& settings_providers_array(nlohmann::json& document);

// The entry's "filename"; empty when it has none, or one that could reach another file.
std::string configuration_file_name(const nlohmann::json& entry);
std::wstring configuration_file_path(const nlohmann::json& entry);

// After loading: decrypts the refresh tokens and drops incomplete and duplicate entries. True when it dropped one,
// or found a token in the clear.
bool accept_stored_providers(nlohmann::json& document);

// Before saving. A refresh token alone logs its account in, so the plain file must not show it.
bool encrypt_refresh_tokens(nlohmann::json& document);

// Gives active entries that lack an identification a new one, and removes inactive ones with their files.
// True when it changed anything.
bool migrate_provider_entries(nlohmann::json& document);
