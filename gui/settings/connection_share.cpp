#include "gui/settings/connection_share.h"

#include "gui/settings/store/settings_store.h"
#include "gui/settings/values.h"

namespace {

struct ShareChoice {
    std::string interface_id;
    std::string ip_address;
};

ShareChoice pending;  // guarded by the program settings store's lock

ShareChoice pending_choice() {
    const auto lock = program_settings_store().lock();
    return pending;
}

std::string or_default_interface(std::string interface_id) {
    return interface_id.empty() ? std::string(kDefaultShareInterface) : std::move(interface_id);
}

}  // namespace

std::string settings_get_connection_share_interface_id() {
    return or_default_interface(settings_get_string(setting_key::connection_share_interface_id));
}

std::string settings_get_connection_share_ip_address() {
    return settings_get_string(setting_key::connection_share_ip_address);
}

void settings_set_pending_connection_share(std::string interface_id, std::string ip_address) {
    const auto lock = program_settings_store().lock();
    pending = {std::move(interface_id), std::move(ip_address)};
}

bool settings_has_pending_connection_share() {
    const ShareChoice choice = pending_choice();
    return !choice.interface_id.empty() || !choice.ip_address.empty();
}

std::string settings_get_effective_connection_share_interface_id() {
    const std::string interface_id = pending_choice().interface_id;
    return interface_id.empty() ? settings_get_connection_share_interface_id() : interface_id;
}

std::string settings_get_effective_connection_share_ip_address() {
    const std::string ip_address = pending_choice().ip_address;
    return ip_address.empty() ? settings_get_connection_share_ip_address() : ip_address;
}

void settings_commit_connection_share(std::string interface_id, std::string ip_address) {
    program_settings_store().modify([&](nlohmann::json& document) {
        document[setting_key::connection_share_interface_id] = or_default_interface(std::move(interface_id));
        document[setting_key::connection_share_ip_address] = std::move(ip_address);
        pending = {};
    });
    post_program_settings_changed();
}
