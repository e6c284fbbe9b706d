#include "gui/shell/connection_view/status_texts.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using enum APIServerState;
using enum ConnectionState;

ConnectionSummary oslo(ConnectionState state) {
    return {L"Oslo", L"UDP", state};
}

TEST(StatusTexts, FollowTheConnection) {
    const struct {
        ConnectionState state;
        std::wstring text, caption, task;
        bool busy;
    } cases[] = {
        {NotConnected, L"Not connected", L"Connect", L"Connect Rome (TCP)", false},
        {Starting, L"Connecting to Oslo (UDP)", L"Cancel connecting", L"Cancel connecting to Oslo (UDP)", true},
        {Connected, L"Connected to Oslo (UDP)", L"Disconnect", L"Disconnect Oslo (UDP)", false},
        {Cancelling, L"Disconnecting from Oslo (UDP)", L"Disconnecting", L"", true},
        {Unavailable, L"Oslo unavailable (V34A3A)", L"Connect", L"Connect Rome (TCP)", false},
        {Suspending, L"Suspending from Oslo (UDP)", L"Suspending", L"", true},
        {Suspended, L"Suspended Oslo (UDP)", L"Disconnect", L"Disconnect Oslo (UDP)", false},
        {Failed, L"Connection failed (V34A38)", L"Connect", L"Connect Rome (TCP)", false},
        {Cancelled, L"Connection cancelled", L"Connect", L"Connect Rome (TCP)", false},
    };
    for (const auto& [state, text, caption, task, busy] : cases) {
        const Situation situation{.current = oslo(state), .selected = {{L"Rome", L"TCP"}}, .has_choice = true};
        const Status status = status_for(situation);
        EXPECT_EQ(status.text, text);
        EXPECT_EQ(status.caption, caption);
        EXPECT_EQ(status.busy, busy) << text;
        EXPECT_EQ(connection_toggle_title(situation), task);
    }
}

TEST(StatusTexts, TheMoreUrgentMatterWins) {
    const std::wstring guarded = L"Disconnected and protected by VPN killswitch (V34A42)";
    const struct {
        Situation situation;
        std::wstring text;
        bool busy;
    } cases[] = {
        {{.activity = LOGGING_IN}, L"Connecting to API server", true},
        {{.has_servers = true, .activity = LOGGING_IN}, L"Not connected", false},
        {{.activity = LOGGING_IN, .suspension_text = L"S", .update_failure_text = L"F"}, L"S", false},
        {{.activity = LOGGING_OUT, .update_failure_text = L"F"}, L"Logging out...", true},
        {{.activity = UPDATING, .helper_resetting = true}, L"Updating server list", true},
        {{.current = oslo(Connected), .activity = UPDATING}, L"Connected to Oslo (UDP)", true},
        {{.current = oslo(Connected), .forced_update = true}, L"Updating server list (forced)", true},
        {{.current = oslo(Connected), .kill_switch_armed = true}, L"Connected to Oslo (UDP)", false},
        {{.current = oslo(Failed), .kill_switch_armed = true, .activity = UPDATING}, guarded, false},
        {{.kill_switch_armed = true, .activity = UPDATING}, guarded, true},
        {{.helper_resetting = true, .helper_awaited = true}, L"VPN helper service is resetting", true},
        {{.update_failure_text = L"F", .helper_awaited = true}, L"Waiting for the VPN helper service (V34A23)", true},
        {{.current = oslo(Failed), .helper_awaited = true}, L"Connection failed (V34A38)", false},
        {{.current = oslo(Disconnecting), .terminating = true}, L"Lumrel is exiting...", true},
    };
    for (const auto& [situation, text, busy] : cases) {
        EXPECT_EQ(status_for(situation).text, text);
        EXPECT_EQ(status_for(situation).busy, busy) << text;
    }
}

TEST(StatusTexts, AStaleConfigurationBlocksConnectingButNotDisconnecting) {
    EXPECT_FALSE(can_toggle_connection({.has_choice = true, .configuration_stale = true}));
    EXPECT_TRUE(can_toggle_connection({.current = oslo(Connected), .has_choice = true, .configuration_stale = true}));
    EXPECT_FALSE(can_toggle_connection({}));
    EXPECT_EQ(connection_toggle_title({.kill_switch_armed = true}), L"Disable VPN killswitch");
}

TEST(StatusTexts, TimesAreWrittenOut) {
    EXPECT_EQ(format_elapsed(499), L"00:00:00");
    EXPECT_EQ(format_elapsed(3'723'600), L"01:02:04");
    EXPECT_EQ(format_elapsed(359'999'500), L"100:00:00");
    EXPECT_TRUE(wrong_clock_text(-5min).starts_with(L"The clock of this computer is 5 minutes behind the time"));
    EXPECT_TRUE(wrong_clock_text(123min).starts_with(L"The clock of this computer is 2 hours 3 minutes ahead of the"));
    EXPECT_TRUE(wrong_clock_text(std::nullopt).starts_with(L"The date and time of this computer seem to be wrong"));
}

}  // namespace
