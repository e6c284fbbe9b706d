// A settings file held in memory: loaded on first use and written whole on every change.
#pragma once

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <utility>

#include "gui/settings/store/store_file.h"

// Recursive, so that a change may use the accessors of its own store.
using SettingsLock = std::recursive_mutex;

class SettingsStore {
public:
    struct Description {
        std::string_view file_name;
        nlohmann::json::value_t root_type;
        FileForm form;
        // Adjusts a document that was just loaded; true when the file is out of date then.
        bool (*after_load)(nlohmann::json& document) = nullptr;
        // Turns a copy of the document into what the file holds; false fails the save.
        bool (*before_save)(nlohmann::json& document) = nullptr;
    };

    explicit SettingsStore(const Description& description) : description_(description) {}

    // Gives a copy of what the query finds in the document.
    template <typename Query>
    auto read(Query query) {
        const auto held = lock();
        return query(std::as_const(load_store()));
    }

    // Changes the document and saves it. The change stays in memory even when that fails.
    template <typename Mutation>
    bool modify(Mutation mutation) {
        const auto held = lock();
        mutation(load_store());
        return save_store();
    }

    // For a mutation that tells whether it changed anything: saves only when the file is out of date.
    template <typename Mutation>
    bool modify_if_needed(Mutation mutation) {
        const auto held = lock();
        if (mutation(load_store())) file_is_stale_ = true;
        return !file_is_stale_ || save_store();
    }

    // For longer operations, which call the next two while they hold the lock.
    [[nodiscard]] std::unique_lock<SettingsLock> lock() { return std::unique_lock(lock_); }
    nlohmann::json& load_store();
    bool save_store();

    // The next use reads the file again.
    void unload();

    // From now on the file is neither read nor written, and saves count as done.
    void mark_erased();
    bool is_erased() const { return erased_; }

private:
    std::optional<Bytes> serialize() const;

    const Description description_;
    SettingsLock lock_;
    std::optional<nlohmann::json> document_;
    bool file_is_stale_ = false;
    std::atomic<bool> erased_ = false;
};

// Locks are taken in the order: providers, accounts, the master password's.
SettingsStore& program_settings_store();
SettingsStore& providers_store();
SettingsStore& accounts_store();
