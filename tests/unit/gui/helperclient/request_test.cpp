#include "tests/unit/gui/helperclient/helper_app_fixture.h"

namespace test {
namespace {

class HelperRequest : public HelperAppTest {
protected:
    void SetUp() override { initialize(); }

    // Returns once START_CONFIG, whose budget is 90 s, waits for the end of a reset.
    std::future<bool> start_into_a_reset() {
        helper->answer_once(HelperCommand::start_config, {HelperStatus::resetting});
        auto started = std::async(std::launch::async, [this] { return app->start_config("vpn"); });
        EXPECT_LOGGED("START_CONFIG: VPN helper is resetting its library; waiting up to 90 s");
        return started;
    }
};

TEST_F(HelperRequest, IsSentAgainWhenTheResetEndsInTime) {
    auto started = start_into_a_reset();
    push_clock(81s);
    helper->send_event(HelperEvent::reset_end);
    EXPECT_TRUE(started.get());
    EXPECT_EQ(helper->take_names(), "START_CONFIG START_CONFIG");
}

TEST_F(HelperRequest, IsSentAgainWhenTheResetEndedBeforeItsRefusalCame) {
    helper->answer_once(HelperCommand::set_dns, kSilence);
    auto done = std::async(std::launch::async, [this] { return app->set_dns("vpn"); });
    const Frame request = helper->take(HelperCommand::set_dns);
    helper->send_event(HelperEvent::reset_end);
    helper->reply(request, {HelperStatus::resetting});
    EXPECT_TRUE(done.get());
}

TEST_F(HelperRequest, IsNotSentAgainWithTooLittleTimeLeft) {
    auto started = start_into_a_reset();
    push_clock(81'001ms);
    helper->send_event(HelperEvent::reset_end);
    EXPECT_FALSE(started.get());
    EXPECT_EQ(helper->take_names(), "START_CONFIG");
    EXPECT_LOGGED("START_CONFIG: VPN helper finished resetting with only 8999 ms of the 90 s budget left");
}

TEST_F(HelperRequest, StopsWaitingAtTheEndOfItsBudget) {
    auto started = start_into_a_reset();
    push_clock(90s);
    EXPECT_FALSE(started.get());
    EXPECT_LOGGED("START_CONFIG: VPN helper was still resetting after 90 s");
}

TEST_F(HelperRequest, StopsWaitingWhenThePipeIsLost) {
    auto started = start_into_a_reset();
    helper->hang_up();
    EXPECT_FALSE(started.get());
    EXPECT_EQ(times_logged("START_CONFIG:"), 1u);
}

TEST_F(HelperRequest, StopsWaitingWhenTheProgramQuits) {
    auto started = start_into_a_reset();
    application_quitting = true;
    EXPECT_FALSE(started.get());
}

TEST_F(HelperRequest, SomeCommandsNeverWaitForAReset) {
    helper->answer(HelperCommand::wait_conn_est, {HelperStatus::resetting});
    EXPECT_FALSE(app->wait_conn_est("vpn"));
    EXPECT_EQ(log_text(), "");
}

TEST_F(HelperRequest, SilenceIsLoggedCancelledWhereThatHelpsAndReported) {
    constexpr auto kUnknown = static_cast<HelperCommand>(200);
    hurry_clock(1h);
    for (const HelperCommand command : {HelperCommand::get_log, kUnknown, HelperCommand::ping_host}) {
        helper->answer(command, kSilence);
        EXPECT_EQ(app->request(command, {}, true).outcome, TransactOutcome::timeout);
    }
    helper->take(HelperCommand::ping_host);
    EXPECT_EQ(helper->take(HelperCommand::ping_host).header.kind, ipc::FrameKind::cancel);
    EXPECT_EQ(helper->take_names(), "GET_LOG UNKNOWN");
    EXPECT_EQ(log_text(),
              "GET_LOG: no reply from the VPN helper within 5 s\n"
              "COMMAND: no reply from the VPN helper within 20 s\n"
              "PING_HOST: no reply from the VPN helper within 10 s (cancel sent)\n");
    EXPECT_EQ(timeouts, 3);
}

TEST_F(HelperRequest, AReplyOfTheWrongSizeIsAProtocolError) {
    helper->answer(HelperCommand::haltmere_active, ok(uint16_t{1}));
    EXPECT_EQ(app->request(HelperCommand::haltmere_active, {}, true).outcome, TransactOutcome::protocol_error);
    EXPECT_EQ(log_text(), "HALTMERE_ACTIVE: reply payload of 2 bytes is not valid\n");
}

TEST_F(HelperRequest, RefusalsAreReportedOnce) {
    helper->answer(HelperCommand::set_dns, {HelperStatus::busy});
    helper->answer(HelperCommand::revert_dns, {HelperStatus::unauthorized, {5}});
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(app->set_dns("vpn"));
        EXPECT_FALSE(app->revert_dns("vpn"));
    }
    EXPECT_EQ(log_text(),
              "[V34A24] VPN helper is in use by another user on this computer\n"
              "[V34A28] VPN helper refused this application as an unauthorized client: "
              "this application is signed with another certificate than the helper\n");
    ASSERT_EQ(error_boxes().size(), 1u);
    EXPECT_EQ(error_boxes()[0].title, "VPN in use");
    EXPECT_TRUE(error_boxes()[0].text.ends_with("then try again.\n\nCode V34A24"));
}

}  // namespace
}  // namespace test
