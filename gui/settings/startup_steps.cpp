#include "gui/settings/startup_steps.h"

#include "common/win32.h"
#include "gui/runtime/text.h"
#include "gui/settings/connection_share.h"
#include "gui/settings/program_settings.h"
#include "gui/settings/run_at_startup.h"
#include "gui/settings/store/provider_entries.h"
#include "gui/settings/store/settings_store.h"

#include <rpc.h>

namespace {

struct StartupStep {
    std::string_view name;  // becomes a key of the settings once the step has run
    void (*run)();
    bool (*has_succeeded)() = nullptr;  // for a step that can fail, and is then tried again at the next start
};

template <const std::string_view&... Keys>
void switch_off() {
    (settings_set_bool(Keys, false), ...);
}

bool has_install_uuid() {
    return !settings_get_install_uuid().empty();
}

void ensure_install_uuid() {
    if (has_install_uuid()) return;
    UUID uuid{};
    const RPC_STATUS status = UuidCreate(&uuid);
    if (status != RPC_S_OK && status != RPC_S_UUID_LOCAL_ONLY) return;

    RPC_WSTR text = nullptr;
    if (UuidToStringW(&uuid, &text) != RPC_S_OK) return;
    std::string identifier = wide_cstr_to_utf8_string(reinterpret_cast<const wchar_t*>(text));
    RpcStringFreeW(&text);
    settings_set_string(setting_key::install_uuid, std::move(identifier));
}

// Makes an existing Run value name the program where it lies now.
void rewrite_run_value() {
    if (!settings_get_run_at_startup()) return;
    toggle_run_at_startup();
    toggle_run_at_startup();
}

constexpr StartupStep kStepsBeforeMigration[] = {
    {"appInit127", switch_off<setting_key::block_dns_override, setting_key::relay_through_current_system_proxy>},
    {"appInit129", ensure_install_uuid, has_install_uuid},
    {"appInit132", switch_off<setting_key::display_network_speed_in_bits>},
};

constexpr StartupStep kStepsAfterMigration[] = {
    {"appInit142", switch_off<setting_key::share_proxy_connection>},
    {"appInit149", switch_off<setting_key::ignore_hosts_file>},
    {"appInit158", switch_off<setting_key::show_routing_decisions>},
    {"appInit163", switch_off<setting_key::enable_haltmere>},
    {"appInit164", switch_off<setting_key::show_alert_upon_connection_failure>},
    {"appInit180", switch_off<setting_key::remember_main_window_position>},
    {"appInit1170", switch_off<setting_key::use_system_certificates>},
    {"appInit1200", rewrite_run_value},
    {"appInit1270", [] { settings_set_show_unexpected_proxy_change_alert(true); }},
    {"appInit1500", [] { settings_set_switch_protocols_globally(false); }},
    {"appInit1412", [] { settings_set_ping_servers_for_reachability(false); }},
    {"appInit1500_2", [] { settings_set_enable_tun_mode(true); }},
    {"appInit1443", [] { settings_set_string(setting_key::connection_share_ip_address, ""); }},
    {"appInit1450", switch_off<setting_key::enable_tun_mode_sirrow_shadowsocks>},
};

void run_app_init_step(const StartupStep& step) {
    SettingsStore& store = program_settings_store();
    const auto lock = store.lock();
    if (store.load_store().contains(step.name)) return;
    step.run();
    if (!step.has_succeeded || step.has_succeeded()) settings_set_bool(step.name, true);
}

// A second start of the program gets here too. Saving without need could undo the first one's newer refresh token.
void run_provider_migration() {
    providers_store().modify_if_needed(migrate_provider_entries);
}

}  // namespace

void run_startup_steps() {
    for (const StartupStep& step : kStepsBeforeMigration) run_app_init_step(step);
    run_provider_migration();
    for (const StartupStep& step : kStepsAfterMigration) run_app_init_step(step);
}
