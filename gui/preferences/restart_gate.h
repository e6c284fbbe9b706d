// Settings that a running connection depends on change only when the user agrees to restart it.
#pragma once

#include <functional>
#include <memory>

#include "gui/settings/model/connection.h"

// Null when nothing has been dispatched yet.
std::shared_ptr<Connection> current_connection();

// Sirrow, Shadowsocks and Xray connections are local proxies.
bool current_connection_is_proxy();

// Asks first, when the change `affects_connection` and one is active. False, with nothing changed, when declined.
bool change_with_restart(bool affects_connection, const std::function<void()>& apply);

// The same as a main-queue job, so that the questions come after the click has been handled. `confirm` is asked first.
// Either way the page shows the stored settings afterwards.
void change_gated_setting(std::function<void()> apply, std::function<bool()> confirm = {});
