#include "gui/connection/proxy_sharing.h"

#include "common/utf.h"
#include "gui/connection/network_monitor.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"
#include "gui/settings/connection_share.h"
#include "gui/settings/program_settings.h"

namespace {

SharingChoice choose_among_present_addresses() {
    const NetworkSnapshot network = NetworkMonitor::instance()->snapshot();
    return choose_sharing_address(network.interfaces, network.primary_interface_name(),
                                  settings_get_effective_connection_share_interface_id(),
                                  settings_get_effective_connection_share_ip_address());
}

}  // namespace

bool is_proxy_share_address_usable() {
    if (!settings_get_share_proxy_connection()) return true;
    const SharingChoice choice = choose_among_present_addresses();
    return choice.reason == SharingChoiceReason::saved_address || is_ipv4_address(choice.address);
}

void commit_pending_proxy_share() {
    if (!settings_has_pending_connection_share()) return;
    settings_commit_connection_share(settings_get_effective_connection_share_interface_id(),
                                     settings_get_effective_connection_share_ip_address());
}

std::string choose_proxy_share_address() {
    if (!settings_get_share_proxy_connection()) return {};
    const SharingChoice choice = choose_among_present_addresses();
    const char* reason = sharing_choice_reason_name(choice.reason);
    if (choice.address.empty()) {
        Logger::print(L"Not sharing the proxy: %S", reason);
    } else {
        Logger::print(L"Sharing the proxy on %S of %s (%S)", choice.address.c_str(),
                      common::to_wide(choice.interface_name).c_str(), reason);
    }
    return choice.address;
}
