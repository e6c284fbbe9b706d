// What the status line, the connect button and the jump list say in each situation.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "gui/api/account/api_server_state.h"
#include "gui/runtime/suspension.h"
#include "gui/runtime/time_text.h"
#include "gui/settings/model/connection_type.h"

struct ConnectionSummary {
    std::wstring server_name;
    std::wstring name;
    ConnectionState state = ConnectionState::NotConnected;

    std::wstring title() const { return server_name + L" (" + name + L")"; }
};

struct Situation {
    std::optional<ConnectionSummary> current;
    std::optional<ConnectionSummary> selected;
    bool has_choice = false;  // of both a server and a connection
    bool has_servers = false;
    bool configuration_stale = false;
    bool kill_switch_armed = false;

    APIServerState activity = APIServerState::OFFLINE;
    std::wstring suspension_text;  // these two are empty while all is well
    std::wstring update_failure_text;
    bool forced_update = false;

    bool helper_resetting = false;
    bool helper_awaited = false;
    bool terminating = false;
};

struct Status {
    std::wstring text;
    bool busy = false;
    const wchar_t* caption = L"Connect";
    bool may_warn_of_proxy = false;
};

Status status_for(const Situation& situation);
bool can_toggle_connection(const Situation& situation);

// Empty when there is nothing to toggle.
std::wstring connection_toggle_title(const Situation& situation);

std::wstring suspended_account_text(SuspensionReason reason, std::optional<TimeValue> next_check);
std::wstring update_failed_text(std::optional<TimeValue> next_try);

// To the nearest second, for example "01:02:04".
std::wstring format_elapsed(uint64_t milliseconds);

// The offset against the API server is negative when this computer is behind.
std::wstring wrong_clock_text(std::optional<std::chrono::milliseconds> offset);
