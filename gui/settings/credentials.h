// The remembered passwords, in the encrypted accounts.json.
#pragma once

#include <string>
#include <string_view>

#include "gui/settings/stored_account.h"

// Empty when none is remembered.
std::wstring settings_get_account_password(std::string_view identification, std::wstring_view username);

// False when the file could not be written.
bool settings_store_account_credentials(std::wstring_view username, std::wstring_view password,
                                        std::string_view identification);
void settings_remove_account(std::string_view identification, std::wstring_view username);

// The same for an account's own identification, user name and password.
void settings_store_account(const StoredAccount& account);
bool settings_forget_account(const StoredAccount& account);
