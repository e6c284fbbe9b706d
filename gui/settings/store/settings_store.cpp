#include "gui/settings/store/settings_store.h"

#include "gui/runtime/logger.h"
#include "gui/settings/store/json_buffer.h"
#include "gui/settings/store/provider_entries.h"
#include "gui/settings/store/settings_folder.h"

using nlohmann::json;

json& SettingsStore::load_store() {
    if (document_) return *document_;
    if (!erased_) document_ = read_store_file(settings_file_path(description_.file_name), description_.form);
    if (!document_ || document_->type() != description_.root_type) document_.emplace(description_.root_type);
    file_is_stale_ = description_.after_load && description_.after_load(*document_);
    return *document_;
}

bool SettingsStore::save_store() {
    if (erased_) return true;
    std::optional<Bytes> text = serialize();
    const bool saved =
        text && write_store_file(std::move(*text), settings_file_path(description_.file_name), description_.form);
    file_is_stale_ = !saved;
    return saved;
}

std::optional<Bytes> SettingsStore::serialize() const {
    try {
        json stored = document_.value();
        if (description_.before_save && !description_.before_save(stored)) return std::nullopt;
        return serialize_json(stored);
    } catch (const std::exception& error) {
        Logger::print(L"Failed to serialize settings: %S", error.what());
        return std::nullopt;
    }
}

void SettingsStore::unload() {
    const auto held = lock();
    document_.reset();
}

void SettingsStore::mark_erased() {
    const auto held = lock();
    erased_ = true;
}

// The stores are never destroyed: worker threads may still use them while the process ends.

SettingsStore& program_settings_store() {
    static auto& store = *new SettingsStore({kProgramSettingsFile, json::value_t::object, FileForm::Plain});
    return store;
}

SettingsStore& providers_store() {
    static auto& store = *new SettingsStore(
        {kProvidersFile, json::value_t::object, FileForm::Plain, accept_stored_providers, encrypt_refresh_tokens});
    return store;
}

SettingsStore& accounts_store() {
    static auto& store = *new SettingsStore({kAccountsFile, json::value_t::array, FileForm::Encrypted});
    return store;
}
