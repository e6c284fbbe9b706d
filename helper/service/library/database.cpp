#include "helper/service/library/database.h"

#include <algorithm>
#include <mutex>

#include "helper/service/library/dns.h"
#include "helper/service/library/library.h"
#include "helper/service/library/log.h"
#include "helper/service/library/operations.h"
#include "helper/service/library/paths.h"
#include "helper/service/library/system.h"

namespace lumrel {
namespace {

using namespace std::chrono_literals;

constexpr auto kTimeToNoticeCancel = 500ms;

// Held only while the list is read or changed, never while a kind works.
std::mutex database_lock;
std::vector<config_ptr> database;

void config_list_append(config_ptr config) {
    const std::lock_guard lock(database_lock);
    database.push_back(std::move(config));
}

// The record's handles and lists go with its last holder.
void config_free(const config_ptr& config) {
    const std::lock_guard lock(database_lock);
    std::erase(database, config);
}

void retire(const config_ptr& config) {
    lumrel_revert_dns(config->name);
    lumrel_stop_config(config->name);
    config_free(config);
}

bool read_config_file(lumrel_config& config) {
    std::optional<std::string> text = lumrel_read_file(config.path, config.caller);
    if (!text) {
        lumrel_log(kOrdinary, "Failed to open configuration file '%s'", config.path.c_str());
        return false;
    }
    config.file_text = std::move(*text);
    return true;
}

config_ptr config_load(const std::string& path, ConnectionKind kind, const user_rights& caller) {
    config_ptr config = config_new(kind);
    config->path = path;
    config->caller = caller;
    if (!read_config_file(*config) || !config->ops.parse_config(*config)) {
        lumrel_log(kVerbose, "Discarded invalid configuration file '%s'", path.c_str());
        return nullptr;
    }
    config_list_append(config);
    lumrel_log(kVerbose, "Added valid configuration file '%s' to database", path.c_str());
    return config;
}

}  // namespace

config_ptr lumrel_add_config(const std::string& path, ConnectionKind kind, const user_rights& caller) {
    lumrel_init();
    const std::optional<std::string> full = path_full(path);
    if (!full || is_missing(*full, caller)) {
        lumrel_log(kOrdinary, "File '%s' does not exist, so cannot parse configuration", path.c_str());
        return nullptr;
    }
    config_ptr config = config_load(*full, kind, caller);
    if (config) engines().restore_orphaned_network_state();
    return config;
}

bool lumrel_remove_config(std::string_view name) {
    lumrel_init();
    const config_ptr config = config_lookup(name);
    if (config) config_free(config);
    return config != nullptr;
}

bool config_claim_name(lumrel_config& config) {
    if (is_missing(config.path, config.caller)) {
        lumrel_log(kVerbose, "Configuration file '%s' inaccessible", config.path.c_str());
        return false;
    }
    // A name that no request can carry could never be addressed again.
    if (config.name.empty() || ipc::ConfigName(config.name).view() != config.name) {
        lumrel_log(kVerbose, "Invalid configuration name '%s'", config.name.c_str());
        return false;
    }
    const config_ptr older = config_lookup(config.name);
    if (older && older.get() != &config) retire(older);
    return true;
}

config_ptr config_lookup(std::string_view name) {
    const std::lock_guard lock(database_lock);
    const auto found = std::ranges::find_if(database, [&](const config_ptr& config) { return config->name == name; });
    return found != database.end() ? *found : nullptr;
}

std::vector<config_ptr> all_configs() {
    const std::lock_guard lock(database_lock);
    return database;
}

size_t running_config_count() {
    return std::ranges::count_if(all_configs(), [](const config_ptr& config) { return config_is_running(*config); });
}

size_t running_tun_config_count() {
    return std::ranges::count_if(all_configs(), [](const config_ptr& config) {
        return config_is_running(*config) && config->flags.has(config_flag::tun_mode);
    });
}

bool config_emergency_exit(const std::string& name) {
    lumrel_log(kOrdinary, "emergency exit for %s", name.c_str());
    lumrel_revert_dns(name);
    return lumrel_stop_config(name);
}

void stop_all_configs() {
    std::vector<config_ptr> configs = all_configs();
    for (; !configs.empty(); configs.pop_back()) {
        const config_ptr& newest = configs.back();
        if (!config_is_running(*newest)) {
            newest->ops.cancel_start(*newest);
            lumrel_msleep(kTimeToNoticeCancel);
        }
        retire(newest);
    }
}

}  // namespace lumrel
