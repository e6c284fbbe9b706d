// The Advanced page: what a connection does to the system, kill switches, hot keys, tracing, reset and uninstall.
#include "common/utf.h"
#include "common/windows_version.h"
#include "gui/helperclient/installation_info.h"
#include "gui/preferences/hot_key_change_window.h"
#include "gui/preferences/pages/page.h"
#include "gui/preferences/questions.h"
#include "gui/preferences/restart_gate.h"
#include "gui/runtime/dispatch_queue.h"
#include "gui/settings/program_settings.h"
#include "gui/winui/hot_key_manager.h"
#include "gui/winui/hot_key_names.h"
#include "gui/winui/window.h"

namespace {

constexpr int kWidth = 550;

winui::check_opts windows10_check_opts(const wchar_t* tooltip = nullptr) {
    return {.width = 533, .enabled = common::is_windows10_or_newer(), .tooltip = tooltip};
}

std::wstring append_requires_windows10(const std::wstring& caption) {
    return common::is_windows10_or_newer() ? caption : caption + L" (requires Windows 10 or newer)";
}

bool confirm_disable_system_proxy() {
    return ask_yes_no(
        L"Are you sure you want to disable the system proxy?",
        L"By disabling this option you risk breaking the VPN connection. Are you sure you want to do this?");
}

bool confirm_reset() {
    return ask_ok_cancel(L"Reset Lumrel?",
                         L"Lumrel will disconnect from the VPN, log out of your account, reset all settings to their "
                         L"defaults, and restart.");
}

bool confirm_uninstall() {
    const InstallationInfo installation = find_cached_installer();
    const bool has_installer = !installation.product_code.empty() && !installation.cached_installer.empty();
    const std::wstring removal =
        has_installer ? L"start the Windows uninstaller."
                      : L"remove itself: the installer it was installed with is no longer on this computer, so Lumrel "
                        L"stops and deletes its helper service and deletes the folder " +
                            installation.folder + L". This asks for administrator permission.";
    return ask_ok_cancel(
        L"Uninstall Lumrel?",
        L"Lumrel will disconnect from the VPN, log out of your account, reset all settings, and then " + removal);
}

bool uses_system_proxy() {
    return !settings_get_omit_setting_system_proxy();
}

void set_system_proxy(bool on) {
    change_gated_setting([on] { settings_set_omit_setting_system_proxy(!on); },
                         [on] { return on || confirm_disable_system_proxy(); });
}

void set_hot_keys(bool on) {
    settings_set_enable_hot_keys(on);
    HotKeyManager& manager = HotKeyManager::instance();
    on ? manager.register_all(winui::main_window()) : manager.unregister_all();
}

void set_compatible_only(bool on) {
    settings_set_show_connections_compatible_with_local_network(on);
    if (!on) settings_set_prefer_ipv6_over_ipv4_connections(false);
}

// A proxy engine logs the connections for the trace only when it was started that way.
void set_tracing(const PreferencesHost& host, bool on) {
    const auto apply = [&host, on] {
        settings_set_trace_connectivity(on);
        host.sync_trace_window();
    };
    current_connection_is_proxy() ? change_gated_setting(apply) : apply();
}

class AdvancedPage final : public PreferencesPage {
public:
    explicit AdvancedPage(const PageContext& context) {
        winui::page_builder page = start_page(context, kWidth);
        add_system_changes(page);
        add_privacy(page);
        add_hot_keys(page, context.commands);
        add_network_detection(page);

        page.add_heading(L"Tracing:");
        add_switch(
            page,
            {L"Trace connectivity",
             settings_get_trace_connectivity,
             [&host = context.host](bool on) { set_tracing(host, on); },
             {.tooltip =
                  L"Shows a window that measures the connection once a second and saves the results for support"}});

        page.add_heading(L"SSL Certificates:");
        add_switch(page, {L"Use system certificates for web traffic", settings_get_use_system_certificates,
                          gated(settings_set_use_system_certificates)});

        add_removal(page, context);
        page.finish();
    }

    void refresh() override {
        PreferencesPage::refresh();
        for (const auto& [type, label] : hot_key_labels_)
            label.update_text(common::to_wide(hot_key_text(hot_key_for_type(type))));
    }

private:
    void add_system_changes(winui::page_builder& page) {
        page.add_heading(L"Connections changing system configuration:");
        add_switch(page, {L"System proxy", uses_system_proxy, set_system_proxy});
        add_switch(page, {append_requires_windows10(L"TUN for XTLS"), settings_get_enable_tun_mode,
                          gated(settings_set_enable_tun_mode), windows10_check_opts()});
        add_switch(page, {append_requires_windows10(L"TUN for SRW"), settings_get_enable_tun_mode_sirrow_shadowsocks,
                          gated(settings_set_enable_tun_mode_sirrow_shadowsocks), windows10_check_opts()});
        add_switch(page,
                   {L"Block DNS override", settings_get_block_dns_override, gated(settings_set_block_dns_override)});
        add_switch(page, {L"Ignore HOSTS file", settings_get_ignore_hosts_file, gated(settings_set_ignore_hosts_file)});
    }

    void add_privacy(winui::page_builder& page) {
        page.add_heading(L"Privacy protection:");
        add_switch(page, {L"Kill switch for OpenVPN",
                          settings_get_enable_haltmere,
                          gated(settings_set_enable_haltmere),
                          {.tooltip = L"Disables network access upon connection failure or network change"}});
        add_switch(
            page,
            {L"Kill switch for TUN", settings_get_enable_tun_mode_killswitch,
             gated(settings_set_enable_tun_mode_killswitch),
             windows10_check_opts(
                 L"Disables network access upon connection failure or network change. Supports TUN for XTLS and SRW")});
        add_switch(page, {L"Show alert upon connection failure", settings_get_show_alert_upon_connection_failure,
                          settings_set_show_alert_upon_connection_failure});
    }

    void add_hot_keys(winui::page_builder& page, winui::command_map& commands) {
        const auto add_row = [&](const wchar_t* caption, HotKeyType type) {
            page.add_row(20, [&](winui::row& row) {
                row.add_label(28, 110, caption);
                hot_key_labels_.emplace_back(type, row.add_label(138, 130, L""));
                commands.add(row.add_button(278, 100, 18, L"Modify"), BN_CLICKED,
                             [type] { show_hot_key_change_window(type, refresh_preferences_page); });
            });
        };
        page.add_heading(L"Global hotkeys:");
        add_switch(page, {L"Global hotkeys", settings_get_enable_hot_keys, set_hot_keys, {.width = 140}});
        add_row(L"Toggle connection:", HotKeyType::Toggle);
        add_row(L"Connect:", HotKeyType::Connect);
        add_row(L"Disconnect:", HotKeyType::Disconnect);
    }

    void add_network_detection(winui::page_builder& page) {
        page.add_heading(L"Network detection:");
        add_switch(page, {L"Show only connections compatible with local network (IPv4/IPv6)",
                          settings_get_show_connections_compatible_with_local_network,
                          set_compatible_only,
                          {.width = 365}});
        add_dependent_switch(
            page,
            {L"Prefer IPv6-only if supported (OpenVPN connections only)",
             settings_get_prefer_ipv6_over_ipv4_connections, settings_set_prefer_ipv6_over_ipv4_connections},
            settings_get_show_connections_compatible_with_local_network);
    }

    static void add_removal(winui::page_builder& page, const PageContext& context) {
        const auto add_row = [&](const wchar_t* button, bool uninstall, const wchar_t* explanation) {
            const auto ask = [&host = context.host, uninstall] {
                if (uninstall ? confirm_uninstall() : confirm_reset()) host.reset_application(uninstall);
            };
            page.add_row(36, [&](winui::row& row) {
                context.commands.add(row.add_button(12, 130, 24, button), BN_CLICKED,
                                     [ask] { dispatch_async(get_main_queue(), ask); });
                row.add_label(152, 388, explanation, 32);
            });
        };
        page.add_heading(L"Uninstall:");
        add_row(L"Reset", false,
                L"Resets all settings to their defaults, logs out of the account (if logged in) and restarts the app.");
        add_row(L"Uninstall", true,
                L"Does what Reset does, then removes Lumrel from this computer instead of restarting.");
    }

    std::vector<std::pair<HotKeyType, winui::control_ref>> hot_key_labels_;
};

}  // namespace

std::unique_ptr<PreferencesPage> build_advanced_page(const PageContext& context) {
    return std::make_unique<AdvancedPage>(context);
}
