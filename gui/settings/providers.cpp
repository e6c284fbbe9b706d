#include "gui/settings/providers.h"

#include <algorithm>

#include "gui/runtime/folders.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/notification_center.h"
#include "gui/runtime/text.h"
#include "gui/settings/credentials.h"
#include "gui/settings/json_members.h"
#include "gui/settings/store/json_buffer.h"
#include "gui/settings/store/provider_entries.h"
#include "gui/settings/store/settings_store.h"
#include "gui/settings/values.h"

using nlohmann::json;

namespace {

// Holds the providers store's lock and an account's entry in it, if it has one.
class LockedEntry {
public:
    // The account is asked first: its lock must never be taken under the store's.
    explicit LockedEntry(const StoredAccount& account)
        : identification_(account.identification()),
          username_(account.username()),
          lock_(providers_store().lock()),
          entries_(settings_providers_array(providers_store().load_store())),
          position_(find_provider_entry()) {}

    explicit operator bool() const { return position_ != entries_.end(); }
    json& operator*() const { return *position_; }

    std::wstring configuration_file() const { return *this ? configuration_file_path(*position_) : L""; }

    void replace_or_append(json entry) {
        position_ = entries_.insert(*this ? entries_.erase(position_) : position_, std::move(entry));
    }

    void erase() {
        entries_.erase(position_);
        position_ = entries_.end();
    }

    void unlock() { lock_.unlock(); }

private:
    bool provider_entry_matches(const json& entry) const {
        const auto username = json_as_string(json_value_at(entry, "username"));
        return json_as_string(json_value_at(entry, "identification")) == identification_ && username &&
               utf8_to_wstring(*username) == username_;
    }

    json::iterator find_provider_entry() const {
        return std::find_if(entries_.begin(), entries_.end(),
                            [this](const json& entry) { return provider_entry_matches(entry); });
    }

    const std::string identification_;
    const std::wstring username_;
    std::unique_lock<SettingsLock> lock_;
    json& entries_;
    json::iterator position_;
};

void settings_erase_redirected_urls() {
    providers_store().modify([](json& document) { document.erase("redirectedURLs"); });
}

void remove_provider_files(const LockedEntry& entry) {
    if (!providers_store().is_erased()) delete_file(entry.configuration_file());
    settings_erase_redirected_urls();
}

// The name of the entry's configuration file, which is created when it is missing; nothing when that fails.
std::optional<std::string> ensure_configuration_file(const LockedEntry& entry) {
    if (providers_store().is_erased() || path_exists(entry.configuration_file())) {
        return entry ? configuration_file_name(*entry) : "";
    }
    const std::wstring name = create_temp_file(get_app_data_folder(), L"json");
    if (name.empty()) return std::nullopt;
    return wstring_to_utf8(name);
}

void move_password(const std::wstring& username, std::string_view old_identification,
                   std::string_view new_identification) {
    const std::wstring password = settings_get_account_password(old_identification, username);
    if (password.empty()) return;
    settings_store_account_credentials(username, password, new_identification);
    settings_remove_account(old_identification, username);
}

}  // namespace

json settings_get_providers() {
    const auto lock = providers_store().lock();
    return settings_providers_array(providers_store().load_store());
}

bool settings_register_provider(const StoredAccount& account) {
    const std::string url = account.url();
    const std::wstring username = account.username();
    const std::wstring display_name = account.display_name();
    if (url.empty() || username.empty()) return false;
    json new_entry = {
        {"URL", url},
        {"name", wstring_to_utf8(display_name)},
        {"username", wstring_to_utf8(username)},
        {"refreshToken", account.refresh_token()},
        {"identification", account.identification()},
        {"active", account.is_active()},
        {"branded", account.is_branded()},
    };

    LockedEntry entry(account);
    const std::optional<std::string> file_name = ensure_configuration_file(entry);
    if (!file_name) {
        Logger::print(L"Failed to generate unique configuration file for %s", display_name.c_str());
        return false;
    }
    new_entry["filename"] = *file_name;
    entry.replace_or_append(std::move(new_entry));
    return providers_store().save_store();
}

bool settings_update_provider_url(const StoredAccount& account, std::string url) {
    const LockedEntry entry(account);
    if (!entry) return false;
    (*entry)["URL"] = std::move(url);
    return providers_store().save_store();
}

bool settings_update_provider_identification(const StoredAccount& account, std::string identification) {
    const std::wstring username = account.username();
    LockedEntry entry(account);
    if (!entry) return false;
    const std::string old_identification = json_string_at(*entry, "identification");
    if (old_identification == identification) return true;

    move_password(username, old_identification, identification);
    (*entry)["identification"] = std::move(identification);
    const bool saved = providers_store().save_store();
    entry.unlock();
    post_program_settings_changed();
    return saved;
}

bool settings_remove_provider(const StoredAccount& account) {
    remove_provider_files(LockedEntry(account));
    post_notification(nullptr, kConfigurationChanged);
    return true;
}

bool settings_delete_provider_entry(const StoredAccount& account) {
    LockedEntry entry(account);
    if (!entry) return false;
    remove_provider_files(entry);
    entry.erase();
    providers_store().save_store();
    entry.unlock();
    post_notification(nullptr, kConfigurationChanged);
    return true;
}

std::wstring settings_provider_configuration_file(const StoredAccount& account) {
    return LockedEntry(account).configuration_file();
}

bool settings_write_provider_configuration(const StoredAccount& account) {
    if (providers_store().is_erased()) return true;
    Bytes text;
    try {
        text = serialize_json(account.to_json());
    } catch (const std::exception& error) {
        Logger::print(L"Failed to serialize the API server configuration: %S", error.what());
        return false;
    }
    return write_store_file(std::move(text), settings_provider_configuration_file(account), FileForm::Encrypted);
}

bool settings_read_provider_configuration_text(const StoredAccount& account,
                                               const std::function<bool(std::string_view text)>& read) {
    if (providers_store().is_erased()) return false;
    return read_store_file_text(settings_provider_configuration_file(account), FileForm::Encrypted, read);
}

json settings_read_provider_configuration(const StoredAccount& account) {
    if (providers_store().is_erased()) return json::object();
    return read_store_file(settings_provider_configuration_file(account), FileForm::Encrypted).value_or(json::object());
}
