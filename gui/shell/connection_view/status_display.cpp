#include "gui/shell/connection_view/status_display.h"

#include "common/windows_version.h"
#include "gui/connection/connection_controller.h"
#include "gui/connection/connection_dispatcher.h"
#include "gui/helperclient/helper_app.h"
#include "gui/runtime/product.h"
#include "gui/runtime/text.h"
#include "gui/settings/program_settings.h"
#include "gui/shell/accounts/account_queries.h"
#include "gui/shell/connection_view/connection_display.h"
#include "gui/shell/connection_view/selection.h"
#include "gui/shell/connection_view/single_job.h"
#include "gui/shell/main_window/jump_list.h"

namespace {

void update_connect_button(winui::control_ref button, const wchar_t* caption, bool enabled) {
    button.update_text(caption);
    const bool was_enabled = IsWindowEnabled(button);
    button.enable(enabled);
    // Releasing the button under the user's finger would lose the click.
    if (GetCapture() != button) button.send(BM_SETSTATE, FALSE);
    if (enabled && !was_enabled) SetFocus(button);
}

std::wstring byte_count_text(uint64_t count) {
    return count == 0 ? L"0" : format_byte_count(count, settings_get_display_network_speed_in_bits());
}

// Null clears the figures.
void update_figures(const ConnectionDisplay& display, const Connection* connected) {
    const auto controller = connected ? connected->controller<ConnectionController>() : nullptr;
    display.duration_value.update_text(format_elapsed(controller ? controller->connected_duration_ms() : 0));
    display.bytes_received_value.update_text(byte_count_text(connected ? connected->bytes_received() : 0));
    display.bytes_sent_value.update_text(byte_count_text(connected ? connected->bytes_sent() : 0));
    display.ipv4_value.update_text(connected ? connected->public_ipv4_address() : L"");
    display.ipv6_value.update_text(connected ? connected->public_ipv6_address() : L"");
}

bool is_tun_mode_switched_off(const Connection* connection) {
    const ConnectionType type = connection ? connection->type() : ConnectionType::Unknown;
    if (type == ConnectionType::Xray) return !settings_get_enable_tun_mode();
    return runs_on_drovel(type) && common::is_windows10_or_newer() &&
           !settings_get_enable_tun_mode_sirrow_shadowsocks();
}

std::wstring configuration_date() {
    const auto newest = newest_configuration_time();
    return newest ? utf8_to_wstring(format_time(*newest, false, ' ', true)) : L"";
}

}  // namespace

void connection_window_refresh() {
    ConnectionDisplay* display = ConnectionDisplay::current();
    if (!display) return;
    const auto current = ConnectionDispatcher::instance()->current_connection();
    const Situation situation = current_situation();
    const Status status = status_for(situation);
    const bool is_connected = situation.current && situation.current->state == ConnectionState::Connected;

    update_connect_button(display->connect_button, status.caption, can_toggle_connection(situation));
    display->status_label.update_text(status.text);
    update_figures(*display, is_connected ? current.get() : nullptr);
    display->proxy_warning.show(status.may_warn_of_proxy && settings_get_omit_setting_system_proxy());
    display->tun_notice.show(is_tun_mode_switched_off(current ? current.get() : selected_connection().get()));
    display->set_configuration_date(configuration_date(), configuration_is_current());
    display->set_busy(status.busy);

    // Last, because COM serves messages while it waits, and one of them may remove the display.
    set_jump_list_connection_title(connection_toggle_title(situation));
}

void post_connection_window_refresh() {
    static SingleJob refresh;
    refresh.post_unless_waiting(connection_window_refresh);
}

Situation current_situation() {
    HelperApp& helper = *HelperApp::instance();
    const Account suspended = first_suspended_account();
    const Account failing = first_account_with_update_error();
    return {.current = summarize(ConnectionDispatcher::instance()->current_connection().get()),
            .selected = summarize(selected_connection().get()),
            .has_choice = has_servers() && !connection_items().empty(),
            .has_servers = has_servers(),
            .configuration_stale = configuration_is_stale(),
            .kill_switch_armed = helper.is_haltmere_active_nowait(),
            .activity = accounts_activity(),
            .suspension_text =
                suspended ? suspended_account_text(suspended->suspension(), suspended->next_retry_time()) : L"",
            .update_failure_text = failing ? update_failed_text(failing->next_update_time()) : L"",
            .forced_update = forced_update_active(),
            .helper_resetting = helper.is_resetting(),
            .helper_awaited = helper.is_checking_availability(),
            .terminating = application_quitting};
}

std::optional<ConnectionSummary> summarize(const Connection* connection) {
    const auto server = connection ? connection->server() : nullptr;
    if (!server) return std::nullopt;
    return ConnectionSummary{server->name(), connection->display_name(), connection->state()};
}
