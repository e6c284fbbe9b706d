#include "common/format.h"
#include "tests/unit/gui/helperclient/helper_app_fixture.h"

namespace test {
namespace {

class HelperProbe : public HelperAppTest {
protected:
    // Lets time pass in steps, because a retry's timer is armed just after its line is logged.
    void pass_time_until_logged(const std::string& line) {
        ASSERT_TRUE(eventually([&] {
            if (log_contains(line)) return true;
            skip_time(500ms);
            return false;
        })) << log_text();
    }
};

TEST_F(HelperProbe, RetriesWithGrowingDelaysUntilTheHelperAnswers) {
    helper.reset();
    EXPECT_FALSE(app->is_haltmere_active_nowait() || app->is_haltmere_active_nowait());
    EXPECT_TRUE(app->is_checking_availability());
    int attempt = 0;
    for (const int delay : {2, 4, 8, 16, 32, 60, 60}) {
        pass_time_until_logged(common::format("not reachable; retrying in %d s (attempt %d)", delay, ++attempt));
    }
    EXPECT_EQ(times_logged("[V34A2C] Cannot connect to the VPN helper service: error 2\n"), 7u);
    EXPECT_TRUE(shell.starts.empty());

    helper.emplace();
    push_clock(182'390ms);
    pass_time_until_logged("VPN helper ready after 182.3 s (8 attempts)");
    ASSERT_TRUE(eventually([&] { return state_changes.count() == 1; }));
    EXPECT_FALSE(app->is_checking_availability());
    EXPECT_EQ(helper->take_names(), kClaimSequence + " HALTMERE_ACTIVE");
    EXPECT_EQ(times_logged("Checking VPN helper availability"), 1u);
}

TEST_F(HelperProbe, EachKindOfFailureHasItsOwnLine) {
    helper->answer_once(HelperCommand::get_owner, ok(kOtherUser));
    helper->answer_once(HelperCommand::set_max_con, {HelperStatus::error});
    helper->answer_once(HelperCommand::haltmere_active, {HelperStatus::error});
    app->request_probe();
    pass_time_until_logged("(4 attempts)");
    EXPECT_LOGGED("VPN helper in use by another user; checking again in 2 s");
    EXPECT_LOGGED("VPN helper initialization failed; retrying in 4 s (attempt 2)");
    EXPECT_LOGGED("VPN helper not reachable; retrying in 8 s (attempt 3)");
}

// The kill switch is this program's to keep, so one found dead is armed again.
TEST_F(HelperProbe, ALostHelperIsClaimedAgainAndItsKillSwitchAskedAfresh) {
    ASSERT_TRUE(app->start_haltmere());
    helper->take_names();
    helper->send_event(HelperEvent::reset_begin);
    helper->hang_up();

    EXPECT_LOGGED("Lost the connection to the VPN helper service\nChecking VPN helper availability\n");
    ASSERT_TRUE(eventually([&] { return state_changes.count() == 4; }));  // active, lost, inactive, active
    EXPECT_EQ(helper->take_names(), kClaimSequence + " HALTMERE_ACTIVE START_HALTMERE");
    EXPECT_TRUE(app->is_haltmere_active_nowait());
    EXPECT_FALSE(app->is_resetting());
}

// What the kill switch holds closed stays its own while the helper is asked anew and the kill switch armed again,
// though the window may not say "protected" meanwhile; a stop ends that.
TEST_F(HelperProbe, AKillSwitchArmedAgainAfterALostHelperIsToProtectThroughout) {
    ASSERT_TRUE(app->start_haltmere());
    helper->take_names();
    helper->answer(HelperCommand::start_haltmere, kSilence);
    helper->hang_up();

    const Frame arming = helper->take(HelperCommand::start_haltmere);
    EXPECT_FALSE(app->is_haltmere_active_nowait());
    EXPECT_TRUE(app->is_haltmere_to_protect());
    helper->reply(arming, {});
    ASSERT_TRUE(eventually([&] { return app->is_haltmere_active_nowait(); }));
    EXPECT_TRUE(app->is_haltmere_to_protect());

    EXPECT_TRUE(app->stop_haltmere());
    EXPECT_FALSE(app->is_haltmere_to_protect());
}

TEST_F(HelperProbe, ACommandThatReconnectsBeforeTheLossIsHandledForgetsTheKillSwitch) {
    ASSERT_TRUE(app->start_haltmere());
    application_quitting = true;  // keeps the loss from the probe queue
    helper->hang_up();
    ASSERT_TRUE(eventually([&] { return !app->cancel_start("name"); }));
    ASSERT_TRUE(eventually([&] { return app->initialize(); }));
    application_quitting = false;

    EXPECT_FALSE(app->is_haltmere_active());
}

TEST_F(HelperProbe, ResetsAreLoggedAndAnnounced) {
    initialize();
    const NotificationCounter resets(kHelperResetState);
    helper->send_event(HelperEvent::reset_begin, ipc::bytes_of(ipc::ResetReason("CMD_EXIT")));
    ASSERT_TRUE(eventually([&] { return resets.count() == 1; }));
    EXPECT_TRUE(app->is_resetting());

    helper->send_event(HelperEvent::config_state);
    helper->send_event(HelperEvent::reset_end, ipc::bytes_of(uint32_t{2345}));
    ASSERT_TRUE(eventually([&] { return resets.count() == 2; }));
    EXPECT_FALSE(app->is_resetting());
    EXPECT_EQ(log_text(), "VPN helper library reset started (CMD_EXIT)\nVPN helper library reset finished (2.3 s)\n");
}

TEST_F(HelperProbe, TheUserIsToldOnceEachTimeAnotherUserTakesTheHelper) {
    initialize();
    const ipc::OwnerInfo nobody;
    helper->send_event(HelperEvent::owner_changed, ipc::bytes_of(kOtherUser).first(6));
    for (const ipc::OwnerInfo& owner : {nobody, kOtherUser, kOtherUser, nobody, nobody, kOtherUser}) {
        helper->send_event(HelperEvent::owner_changed, ipc::bytes_of(owner));
    }
    helper->send_event(HelperEvent::service_stopping);
    EXPECT_LOGGED("VPN helper service is stopping");
    EXPECT_EQ(error_boxes().size(), 2u);
    EXPECT_EQ(times_logged("no longer in use"), 1u);
    EXPECT_EQ(state_changes.count(), 3);
}

}  // namespace
}  // namespace test
