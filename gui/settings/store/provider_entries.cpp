#include "gui/settings/store/provider_entries.h"

#include <nlohmann/json.hpp>
#include <set>

#include "common/base64.h"
#include "common/text.h"
#include "common/utf.h"
#include "gui/runtime/folders.h"
#include "gui/settings/json_members.h"
#include "gui/settings/store/encryption.h"
#include "gui/settings/store/master_password.h"
#include "gui/settings/store/settings_folder.h"

using nlohmann::json;

namespace {

constexpr std::string_view kRefreshToken = "refreshToken";
constexpr std::string_view kEncryptedMark = "encrypted:";
constexpr size_t kIdentificationLength = 16;

// Empty when it cannot be decrypted.
std::string decrypt_token(std::string_view base64) {
    Bytes bytes = common::base64_decode(base64);
    // One wrong key in 256 gets past the padding check.
    if (!decrypt_store_buffer(bytes) || !common::is_valid_utf8(common::as_text(bytes))) return "";
    return std::string(common::as_text(bytes));
}

// True when all were encrypted.
bool decrypt_refresh_tokens(json& entries) {
    bool all_encrypted = true;
    for (json& entry : entries) {
        const std::string token = json_string_at(entry, kRefreshToken);
        if (token.starts_with(kEncryptedMark)) {
            entry[kRefreshToken] = decrypt_token(token.substr(kEncryptedMark.size()));
        } else {
            all_encrypted = false;
        }
    }
    return all_encrypted;
}

// True when it removed an entry.
bool clean_up_provider_entries(json& entries) {
    std::set<std::pair<std::string, std::string>> seen;
    const auto is_superfluous = [&](const json& entry) {
        const std::string url = json_string_at(entry, "URL");
        const std::string username = json_string_at(entry, "username");
        if (url.empty() || username.empty() || json_string_at(entry, kRefreshToken).empty()) return true;
        return !seen.emplace(url, username).second;
    };
    return std::erase_if(entries.get_ref<json::array_t&>(), is_superfluous) > 0;
}

}  // namespace

json& settings_providers_array(json& document) {
    json& entries = document["providers"];
    if (!entries.is_array()) entries = json::array();
    return entries;
}

std::string configuration_file_name(const json& entry) {
    const std::string name = json_string_at(entry, "filename");
    return is_configuration_file_name(name) ? name : "";
}

std::wstring configuration_file_path(const json& entry) {
    const std::string name = configuration_file_name(entry);
    return name.empty() ? L"" : settings_file_path(name);
}

bool accept_stored_providers(json& document) {
    json& entries = settings_providers_array(document);
    const bool all_encrypted = decrypt_refresh_tokens(entries);
    return clean_up_provider_entries(entries) || !all_encrypted;
}

bool encrypt_refresh_tokens(json& document) {
    for (json& entry : settings_providers_array(document)) {
        const std::string token = json_string_at(entry, kRefreshToken);
        if (token.empty()) continue;
        Bytes bytes(token.begin(), token.end());
        if (!encrypt_store_buffer(bytes)) return false;
        entry[kRefreshToken] = std::string(kEncryptedMark) + common::base64_encode(bytes);
    }
    return true;
}

bool migrate_provider_entries(json& document) {
    json& entries = settings_providers_array(document);
    bool changed = false;
    for (size_t index = entries.size(); index-- > 0;) {
        json& entry = entries[index];
        if (json_as_string(json_value_at(entry, "identification"))) continue;
        changed = true;
        if (json_flag_at(entry, "active")) {
            entry["identification"] = make_random_password(kIdentificationLength);
        } else {
            delete_file(configuration_file_path(entry));
            entries.erase(index);
        }
    }
    return changed;
}
