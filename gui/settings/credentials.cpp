#include "gui/settings/credentials.h"

#include <algorithm>

#include "gui/runtime/text.h"
#include "gui/settings/json_members.h"
#include "gui/settings/store/settings_store.h"

using nlohmann::json;

namespace {

constexpr std::string_view kUsername = "username";
constexpr std::string_view kPassword = "password";
constexpr std::string_view kIdentification = "url";  // not an address, despite its name

auto account_entry_matches(std::string_view identification, std::wstring_view username) {
    return [=](const json& entry) {
        return json_string_at(entry, kIdentification) == identification &&
               utf8_to_wstring(json_string_at(entry, kUsername)) == username;
    };
}

std::wstring password_of(const json& entry) {
    return utf8_to_wstring(json_string_at(entry, kPassword));
}

}  // namespace

std::wstring settings_get_account_password(std::string_view identification, std::wstring_view username) {
    return accounts_store().read([&](const json& entries) {
        const auto entry =
            std::find_if(entries.begin(), entries.end(), account_entry_matches(identification, username));
        return entry == entries.end() ? L"" : password_of(*entry);
    });
}

bool settings_store_account_credentials(std::wstring_view username, std::wstring_view password,
                                        std::string_view identification) {
    return accounts_store().modify_if_needed([&](json& entries) {
        const auto entry =
            std::find_if(entries.begin(), entries.end(), account_entry_matches(identification, username));
        if (entry != entries.end()) {
            if (!password.empty() && password_of(*entry) == password) return false;
            entries.erase(entry);
        }
        entries.push_back(json{
            {kUsername, wstring_to_utf8(username)},
            {kPassword, wstring_to_utf8(password)},
            {kIdentification, identification},
        });
        return true;
    });
}

void settings_remove_account(std::string_view identification, std::wstring_view username) {
    accounts_store().modify_if_needed([&](json& entries) {
        return std::erase_if(entries.get_ref<json::array_t&>(), account_entry_matches(identification, username)) > 0;
    });
}

void settings_store_account(const StoredAccount& account) {
    settings_store_account_credentials(account.username(), account.password(), account.identification());
}

bool settings_forget_account(const StoredAccount& account) {
    settings_remove_account(account.identification(), account.username());
    return true;
}
