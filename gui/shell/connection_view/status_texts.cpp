#include "gui/shell/connection_view/status_texts.h"

#include <ctime>

#include "common/format_wide.h"
#include "common/utf.h"

namespace {

using enum ConnectionState;

constexpr wchar_t kDisableKillSwitch[] = L"Disable VPN killswitch";
constexpr wchar_t kProtectedStatus[] = L"Disconnected and protected by VPN killswitch (V34A42)";

std::wstring format_clock_time(TimeValue time) {
    const std::time_t seconds = time / kTimeValuesPerSecond;
    std::tm local{};
    return localtime_s(&local, &seconds) == 0 ? common::format_wide(L"%02d:%02d", local.tm_hour, local.tm_min) : L"";
}

std::wstring default_status(const Situation& situation) {
    if (!situation.suspension_text.empty()) return situation.suspension_text;
    return situation.update_failure_text.empty() ? L"Not connected" : situation.update_failure_text;
}

Status activity_status(const Situation& situation) {
    if (situation.activity == APIServerState::UPDATING) return {L"Updating server list", true};
    if (situation.activity == APIServerState::LOGGING_OUT) return {L"Logging out...", true};
    if (situation.activity == APIServerState::LOGGING_IN && !situation.has_servers &&
        situation.suspension_text.empty()) {
        return {L"Connecting to API server", true};
    }
    return {default_status(situation)};
}

Status connection_status(const Situation& situation, bool account_busy) {
    const ConnectionSummary& connection = *situation.current;
    const ConnectionState state = connection.state;
    const bool is_down = state == NotConnected || state == Unavailable || state == Failed || state == Cancelled;
    if (is_down && situation.kill_switch_armed) return {kProtectedStatus, false, kDisableKillSwitch};

    switch (state) {
        case Disconnecting:
        case Cancelling: return {L"Disconnecting from " + connection.title(), true, L"Disconnecting", true};
        case Starting:
        case Connecting: return {L"Connecting to " + connection.title(), true, L"Cancel connecting", true};
        case Connected: return {L"Connected to " + connection.title(), account_busy, L"Disconnect", true};
        case Unavailable: return {connection.server_name + L" unavailable (V34A3A)", account_busy};
        case Suspending: return {L"Suspending from " + connection.title(), true, L"Suspending"};
        case Suspended: return {L"Suspended " + connection.title(), account_busy, L"Disconnect"};
        case Failed: return {L"Connection failed (V34A38)", account_busy};
        case Cancelled: return {L"Connection cancelled", account_busy};
        case NotConnected: break;
    }
    return {default_status(situation), account_busy};
}

// Null when nothing is more urgent than the usual text.
const wchar_t* overriding_text(const Situation& situation, const std::wstring& usual) {
    if (situation.forced_update) return L"Updating server list (forced)";
    if (situation.terminating) return L"Lumrel is exiting...";
    if (usual != default_status(situation)) return nullptr;
    if (situation.helper_resetting) return L"VPN helper service is resetting";
    return situation.helper_awaited ? L"Waiting for the VPN helper service (V34A23)" : nullptr;
}

}  // namespace

Status status_for(const Situation& situation) {
    Status status = activity_status(situation);
    if (situation.current) {
        status = connection_status(situation, status.busy);
    } else if (situation.kill_switch_armed) {
        status = {kProtectedStatus, status.busy, kDisableKillSwitch};
    }
    if (const wchar_t* text = overriding_text(situation, status.text)) {
        status.text = text;
        status.busy = true;
    }
    return status;
}

bool can_toggle_connection(const Situation& situation) {
    const ConnectionState state = situation.current ? situation.current->state : NotConnected;
    if (state == Disconnecting || state == Suspending || state == Cancelling) return false;
    const bool is_idle = state == NotConnected || state == Failed || state == Cancelled;
    if (is_idle && situation.configuration_stale) return false;
    return situation.has_choice || situation.kill_switch_armed;
}

std::wstring connection_toggle_title(const Situation& situation) {
    if (!can_toggle_connection(situation)) return {};
    if (const auto& current = situation.current) {
        const ConnectionState state = current->state;
        if (state == Starting || state == Connecting) return L"Cancel connecting to " + current->title();
        if (state == Connected || state == Suspended) return L"Disconnect " + current->title();
    }
    if (situation.kill_switch_armed) return kDisableKillSwitch;
    return situation.selected ? L"Connect " + situation.selected->title() : L"";
}

std::wstring suspended_account_text(SuspensionReason reason, std::optional<TimeValue> next_check) {
    return L"Account suspended (" + common::to_wide(suspension_reason_message_code(reason)) + L")" +
           (next_check ? L"\nNext check at " + format_clock_time(*next_check) : L"");
}

std::wstring update_failed_text(std::optional<TimeValue> next_try) {
    return L"Server list update failed (V34A39)" + (next_try ? L"\nNext try at " + format_clock_time(*next_try) : L"");
}

std::wstring format_elapsed(uint64_t milliseconds) {
    const uint64_t seconds = (milliseconds + 500) / 1000;
    return common::format_wide(L"%02llu:%02llu:%02llu", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::wstring wrong_clock_text(std::optional<std::chrono::milliseconds> offset) {
    const std::wstring finding =
        offset ? L"The clock of this computer is " + common::to_wide(format_duration(std::chrono::abs(*offset))) +
                     (offset->count() < 0 ? L" behind" : L" ahead of") + L" the time of the VPN servers."
               : L"The date and time of this computer seem to be wrong: the certificates of the servers are not "
                 L"valid at this time.";
    return finding +
           L" With a difference of 10 minutes or more, some VPN servers can refuse connections, so the VPN might not "
           L"work or might have connectivity problems.\n\n"
           L"Open Settings > Time & language > Date & time, turn on \"Set time automatically\" and \"Set time zone "
           L"automatically\" (or check the time zone), and click \"Sync now\".\n\nCode V34A46";
}
