#include "gui/shell/connection_view/user_choice.h"

#include <algorithm>

#include "gui/api/account/api_server.h"
#include "gui/connection/connection_dispatcher.h"
#include "gui/runtime/error_report.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"
#include "gui/settings/program_settings.h"
#include "gui/shell/connection_view/connect.h"
#include "gui/shell/connection_view/connection_display.h"
#include "gui/shell/connection_view/connection_menu.h"
#include "gui/shell/connection_view/dialogs.h"
#include "gui/shell/connection_view/selection.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kArrowKeyPause = 600ms;
constexpr auto kSaveDelay = 100ms;

unsigned selection_change_counter = 0;           // a delayed change counts only while it is the last event
std::optional<ChoiceInProgress> pending_change;  // or a rebuild would take the arrow key's step back

std::shared_ptr<Connection> running_connection() {
    const auto current = ConnectionDispatcher::instance()->current_connection();
    return current && !current->is_idle() ? current : nullptr;
}

// A provider may give no reason, and a box must still say what happened.
std::wstring unavailability_text(const Server& server) {
    std::wstring words = server.status_description();
    trim_wide(words);
    return words.empty() ? server.name() + L" is not available at the moment." : server.status_description();
}

bool check_server_available(const Server& server) {
    if (server.status() != ServerStatus::Offline) return true;
    DisplayError::DisplayTitle(L"Server not available", L"%s\n\nCode V34A3A", unavailability_text(server).c_str());
    return false;
}

bool check_selectable_connections(const Server& server) {
    const ConnectionSetting setting = current_connection_setting();
    bool blame_tun_mode = false;
    for (const auto& connection : server.connections()) {
        const ConnectionSelectability selectability = connection_selectability(*connection, setting);
        if (selectability == ConnectionSelectability::selectable) return true;
        blame_tun_mode |= selectability == ConnectionSelectability::hidden_in_tun_mode;
    }
    Logger::print(L"Refusing switch to %s while connected: no selectable connections", server.name().c_str());
    DisplayError::DisplayTitle(
        L"No selectable connections",
        L"%s has no selectable connections%s. Disconnect first to switch to this server.\n\nCode V34A3C",
        server.name().c_str(), blame_tun_mode ? L" while tun mode for Sirrow and Shadowsocks is enabled" : L"");
    return false;
}

bool may_switch(const Connection& running, const Connection& chosen, const Server& server) {
    if (!check_connection_credentials(chosen) || !check_server_available(server) || &running == &chosen) return false;
    const ChoiceInProgress asking;
    return !settings_get_show_switch_connection_alert() || confirm_switch_connection(running, chosen);
}

void switch_to_chosen_connection() {
    const auto server = selected_server();
    const auto chosen = selected_connection();
    const auto running = running_connection();
    if (!server || !chosen || !running) return;

    const bool agreed = may_switch(*running, *chosen, *server);
    if (!ConnectionDisplay::current()) return;
    if (agreed) {
        ConnectionDispatcher::instance()->collect(running, false);
        ConnectionDispatcher::instance()->dispatch(chosen);
    } else {
        select_server(running->server(), true);
        select_connection(running);
    }
}

void remember_server_use(const std::shared_ptr<Server>& server) {
    const auto account = server->owner<APIServer>();
    if (!account) return;
    account->set_selected_server_id(server->id());
    get_global_queue().dispatch_after(kSaveDelay, [weak = std::weak_ptr(server)] {
        const auto used = weak.lock();
        if (const auto owner = used ? used->owner<APIServer>() : nullptr) {
            used->touch_last_used();
            owner->save_configuration();
        }
    });
}

void server_selection_changed() {
    const ConnectionDisplay* display = ConnectionDisplay::current();
    const auto server = display && !ChoiceInProgress::exists() ? display->servers.selected() : nullptr;
    if (!server || server == selected_server()) return;
    Logger::print(L"Changed server selection to %s (%ld connections)", server->name().c_str(),
                  static_cast<long>(server->connections().size()));
    if (running_connection() && !check_selectable_connections(*server)) {
        return display->servers.select(selected_server());
    }

    select_server(server, false, selected_connection_name());
    switch_to_chosen_connection();
    if (selected_server() == server) remember_server_use(server);
}

void end_pending_change() {
    ++selection_change_counter;
    pending_change.reset();
}

void change_after_pause() {
    if (!pending_change) pending_change.emplace();
    get_main_queue().dispatch_after(kArrowKeyPause, [change = ++selection_change_counter] {
        if (change != selection_change_counter) return;
        end_pending_change();
        server_selection_changed();
    });
}

}  // namespace

void handle_server_list_event(unsigned code) {
    const ServerCombo& servers = ConnectionDisplay::current()->servers;
    if (code == CBN_SELCHANGE && !servers.is_dropped()) {
        change_after_pause();
    } else if (code == CBN_CLOSEUP) {
        end_pending_change();
        GetKeyState(VK_ESCAPE) < 0 ? servers.select(selected_server()) : server_selection_changed();
    } else if (code == CBN_DROPDOWN) {
        end_pending_change();
        server_list_will_open();
    }
}

void pop_up_connection_menu() {
    const ChoiceInProgress choosing;
    if (const auto position = track_connection_menu(connection_items())) connection_menu_item_chosen(*position);
}

void connection_menu_item_chosen(size_t position) {
    if (position >= connection_items().size()) return;
    select_connection(connection_items()[position].connection);
    switch_to_chosen_connection();
}
