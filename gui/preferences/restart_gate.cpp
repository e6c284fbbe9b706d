#include "gui/preferences/restart_gate.h"

#include "gui/connection/connection_dispatcher.h"
#include "gui/preferences/preferences_window.h"
#include "gui/preferences/questions.h"
#include "gui/runtime/dispatch_queue.h"

namespace {

bool current_connection_is_active() {
    const auto connection = current_connection();
    if (!connection) return false;
    using enum ConnectionState;
    const ConnectionState state = connection->state();
    return connection->is_active() || state == Disconnecting || state == Suspending || state == Cancelling;
}

bool confirm_restart_connection() {
    return ask_yes_no(L"Changing this setting requires restarting the connection.", L"Do you want to do that now?");
}

}  // namespace

std::shared_ptr<Connection> current_connection() {
    const auto dispatcher = ConnectionDispatcher::instance();
    return dispatcher ? dispatcher->current_connection() : nullptr;
}

bool current_connection_is_proxy() {
    const auto connection = current_connection();
    return connection && is_proxy_engine(connection->type());
}

bool change_with_restart(bool affects_connection, const std::function<void()>& apply) {
    const bool restart = affects_connection && current_connection_is_active();
    if (restart && !confirm_restart_connection()) return false;
    apply();
    if (restart) ConnectionDispatcher::instance()->redispatch();
    return true;
}

void change_gated_setting(std::function<void()> apply, std::function<bool()> confirm) {
    dispatch_async(get_main_queue(), [apply = std::move(apply), confirm = std::move(confirm)] {
        if (!confirm || confirm()) change_with_restart(true, apply);
        refresh_preferences_page();
    });
}
