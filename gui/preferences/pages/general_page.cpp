// The General page: launching, switching, logging and the server list. Every switch applies at once.
#include "gui/preferences/pages/page.h"
#include "gui/settings/program_settings.h"
#include "gui/settings/run_at_startup.h"

namespace {

constexpr int kWidth = 402;

void set_provider_logging(bool on) {
    settings_set_log_configuration_provider_interaction(on);
    if (!on) settings_set_log_raw_protocol_transmission(false);
}

class GeneralPage final : public PreferencesPage {
public:
    explicit GeneralPage(const PageContext& context) {
        winui::page_builder page = start_page(context, kWidth);
        add_launch(page);

        page.add_heading(L"Connection switching:");
        add_switch(page, {L"Alert when switching connection while connected", settings_get_show_switch_connection_alert,
                          settings_set_show_switch_connection_alert});
        add_switch(page, {L"Switch server protocols globally", settings_get_switch_protocols_globally,
                          settings_set_switch_protocols_globally});

        add_logging(page);

        page.add_heading(L"Display:");
        add_switch(page, {L"Show last connected servers at top of list", settings_get_show_last_used_servers,
                          settings_set_show_last_used_servers});
        add_switch(page, {L"Remember position of main window", settings_get_remember_main_window_position,
                          settings_set_remember_main_window_position});

        add_ping(page, context.host);
        page.finish();
    }

private:
    void add_launch(winui::page_builder& page) {
        const auto set_run_at_startup = [this](bool on) {
            if (on != settings_get_run_at_startup()) toggle_run_at_startup();
            refresh();  // the registry may have refused
        };
        page.add_heading(L"Launch:");
        add_switch(page, {L"Launch when you log in", settings_get_run_at_startup, set_run_at_startup});
        add_dependent_switch(page, {L"Launch minified", settings_get_launch_minimized, settings_set_launch_minimized},
                             settings_get_run_at_startup);
        add_switch(page, {L"Automatically connect to VPN upon launch", settings_get_auto_connect_to_vpn_upon_launch,
                          settings_set_auto_connect_to_vpn_upon_launch});
    }

    void add_logging(winui::page_builder& page) {
        page.add_heading(L"Logging:");
        add_switch(page, {L"Log configuration provider interaction",
                          settings_get_log_configuration_provider_interaction, set_provider_logging});
        add_dependent_switch(page,
                             {L"Log raw protocol transmission", settings_get_log_raw_protocol_transmission,
                              settings_set_log_raw_protocol_transmission},
                             settings_get_log_configuration_provider_interaction);
        add_switch(page, {L"Verbose logging of connection start/stop", settings_get_verbose_logging,
                          settings_set_verbose_logging});
        add_switch(page, {L"Log connection routing", settings_get_show_routing_decisions,
                          settings_set_show_routing_decisions});
    }

    void add_ping(winui::page_builder& page, const PreferencesHost& host) {
        const auto set_pinging = [&host](bool on) {
            settings_set_ping_servers_for_reachability(on);
            host.refresh_server_menu();
        };
        page.add_heading(L"Ping:");
        add_switch(page, {L"Ping VPN servers to determine reachability", settings_get_ping_servers_for_reachability,
                          set_pinging});
        add_dependent_switch(page,
                             {L"Order servers by ping latency (ascending)", settings_get_order_servers_for_reachability,
                              settings_set_order_servers_for_reachability},
                             settings_get_ping_servers_for_reachability);
    }
};

}  // namespace

std::unique_ptr<PreferencesPage> build_general_page(const PageContext& context) {
    return std::make_unique<GeneralPage>(context);
}
