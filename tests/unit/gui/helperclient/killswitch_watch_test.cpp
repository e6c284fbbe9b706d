// The kill switch's watch: asked again every 10 s while it protects or is wanted, armed again while it is wanted and
// found dead, and never armed again once the program has decided to stop it.
#include <future>

#include "tests/unit/gui/helperclient/helper_app_fixture.h"

namespace test {
namespace {

constexpr auto kWatchInterval = 10s;

// How the kill switch came to be on before the watch asks.
enum class Origin { own_start, probe, question };

class KillSwitchWatch : public HelperAppTest {
protected:
    void SetUp() override { initialize(); }

    void turn_on(Origin origin) {
        if (origin == Origin::own_start) {
            ASSERT_TRUE(app->start_haltmere());
        } else {
            helper->answer_once(HelperCommand::haltmere_active, ok(true));
            if (origin == Origin::probe) {
                app->request_probe();
                ASSERT_TRUE(eventually([&] { return app->is_haltmere_active_nowait(); }));
            } else {
                ASSERT_TRUE(app->is_haltmere_active());
            }
        }
        helper->take_names();
    }

    // Collects what the helper is sent until that much has come, or a limit that only a fault reaches.
    bool sent(const std::string& expected) {
        return eventually([&] {
            if (const std::string names = helper->take_names(); !names.empty()) {
                received_ += (received_.empty() ? "" : " ") + names;
            }
            return received_ == expected;
        });
    }

    // What the helper was sent in the time that has passed: a probe, queued behind the watch, marks its end. It finds
    // the kill switch as it is known.
    std::string sent_meanwhile() {
        helper->answer(HelperCommand::haltmere_active, ok(app->is_haltmere_active_nowait()));
        Logger::instance()->clear_lines();
        app->request_probe();
        EXPECT_LOGGED("VPN helper ready after");
        const std::string names = helper->take_names();
        EXPECT_TRUE(names.ends_with("HALTMERE_ACTIVE")) << names;
        return names.substr(0, names.rfind("HALTMERE_ACTIVE"));
    }

    std::string received_;
};

struct WatchCase {
    const char* name;
    Origin origin;
    Answer answer;  // to the watch's question
    Answer start;   // to the START_HALTMERE that arms it again
    std::string sent;
    bool protects;  // what the window says afterwards

    friend void PrintTo(const WatchCase& given, std::ostream* out) { *out << given.name; }
};

class KillSwitchAnswers : public KillSwitchWatch, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(KillSwitchAnswers, DecideWhatTheWindowSaysAndWhetherItIsArmedAgain) {
    const WatchCase& given = GetParam();
    turn_on(given.origin);
    helper->answer(HelperCommand::haltmere_active, given.answer);
    helper->answer(HelperCommand::start_haltmere, given.start);

    skip_time(kWatchInterval);
    EXPECT_TRUE(sent(given.sent)) << received_;
    EXPECT_TRUE(eventually([&] { return app->is_haltmere_active_nowait() == given.protects; }));
}

const WatchCase kAnswers[] = {
    {"its_own_found_on_stays", Origin::own_start, ok(true), {}, "HALTMERE_ACTIVE", true},
    {"its_own_found_dead_is_armed_again", Origin::own_start, ok(false), {}, "HALTMERE_ACTIVE START_HALTMERE", true},
    {"one_that_cannot_be_armed_again_protects_no_more",
     Origin::own_start,
     ok(false),
     {HelperStatus::error},
     "HALTMERE_ACTIVE START_HALTMERE",
     false},
    {"a_failed_question_keeps_the_last_answer", Origin::own_start, {HelperStatus::error}, {}, "HALTMERE_ACTIVE", true},
    {"one_a_probe_found_on_is_wanted", Origin::probe, ok(false), {}, "HALTMERE_ACTIVE START_HALTMERE", true},
    {"one_only_asked_about_is_not", Origin::question, ok(false), {}, "HALTMERE_ACTIVE", false},
};
INSTANTIATE_TEST_SUITE_P(Cases, KillSwitchAnswers, ::testing::ValuesIn(kAnswers),
                         [](const auto& each) { return std::string(each.param.name); });

TEST_F(KillSwitchWatch, AsksEveryTenSecondsUntilTheProgramLetsItGo) {
    turn_on(Origin::own_start);
    helper->answer(HelperCommand::haltmere_active, ok(true));
    skip_time(kWatchInterval - 1s);
    EXPECT_EQ(sent_meanwhile(), "");
    skip_time(1s);
    EXPECT_TRUE(sent("HALTMERE_ACTIVE"));
    EXPECT_EQ(sent_meanwhile(), "");

    // One that cannot be armed again is tried again at the next look.
    helper->answer(HelperCommand::haltmere_active, ok(false));
    helper->answer(HelperCommand::start_haltmere, {HelperStatus::error});
    for (int look = 0; look < 2; ++look) {
        received_.clear();
        skip_time(kWatchInterval);
        ASSERT_TRUE(sent("HALTMERE_ACTIVE START_HALTMERE")) << received_;
        ASSERT_TRUE(eventually([&] { return !app->is_haltmere_active_nowait(); }));
    }

    EXPECT_TRUE(app->stop_haltmere());
    helper->take_names();
    skip_time(kWatchInterval * 3);
    EXPECT_EQ(sent_meanwhile(), "");
}

// Dead, the answer would have it armed again; alive, it would have the window say that it protects.
TEST_F(KillSwitchWatch, AStopWhileTheAnswerIsOnItsWayHasTheLastWord) {
    for (const bool running : {false, true}) {
        turn_on(Origin::own_start);
        helper->answer(HelperCommand::haltmere_active, kSilence);
        skip_time(kWatchInterval);
        const Frame question = helper->take(HelperCommand::haltmere_active);

        EXPECT_TRUE(app->stop_haltmere());
        const int changes = state_changes.count();
        helper->reply(question, ok(running));
        EXPECT_EQ(sent_meanwhile(), "STOP_HALTMERE ") << running;
        EXPECT_EQ(state_changes.count(), changes) << running;  // the window never said it protects again
        EXPECT_FALSE(app->is_haltmere_active_nowait()) << running;
    }
}

// The answer was about the kill switch before the stop; the one started since protects and is not started twice.
TEST_F(KillSwitchWatch, AnAnswerOvertakenByAStopAndANewStartArmsNothing) {
    turn_on(Origin::own_start);
    helper->answer(HelperCommand::haltmere_active, kSilence);
    skip_time(kWatchInterval);
    const Frame question = helper->take(HelperCommand::haltmere_active);

    EXPECT_TRUE(app->stop_haltmere());
    EXPECT_TRUE(app->start_haltmere());
    helper->reply(question, ok(false));
    EXPECT_EQ(sent_meanwhile(), "STOP_HALTMERE START_HALTMERE ");
    EXPECT_TRUE(app->is_haltmere_active_nowait());
}

TEST_F(KillSwitchWatch, AStopWaitsForTheArmingUnderWayAndHasTheLastWord) {
    turn_on(Origin::own_start);
    helper->answer(HelperCommand::start_haltmere, kSilence);
    skip_time(kWatchInterval);
    const Frame arming = helper->take(HelperCommand::start_haltmere);

    auto stopping = std::async(std::launch::async, [&] { return app->stop_haltmere(); });
    helper->reply(arming, ok(true));
    EXPECT_TRUE(stopping.get());
    EXPECT_EQ(helper->take_names(), "HALTMERE_ACTIVE STOP_HALTMERE");
    EXPECT_FALSE(app->is_haltmere_active_nowait());
}

TEST_F(KillSwitchWatch, OneFoundOnAfterAStopThatFailedIsNotWantedAgain) {
    turn_on(Origin::own_start);
    helper->answer(HelperCommand::stop_haltmere, {HelperStatus::error});
    EXPECT_FALSE(app->stop_haltmere());
    helper->answer(HelperCommand::haltmere_active, ok(true));
    EXPECT_FALSE(app->is_haltmere_active_nowait());  // which asks the probe
    ASSERT_TRUE(eventually([&] { return app->is_haltmere_active_nowait(); }));
    EXPECT_EQ(helper->take_names(), "STOP_HALTMERE HALTMERE_ACTIVE");

    helper->answer(HelperCommand::haltmere_active, ok(false));
    skip_time(kWatchInterval);
    EXPECT_TRUE(sent("HALTMERE_ACTIVE"));
    EXPECT_TRUE(eventually([&] { return !app->is_haltmere_active_nowait(); }));
    EXPECT_EQ(sent_meanwhile(), "");
}

TEST_F(KillSwitchWatch, NothingIsArmedAgainAfterTheProgramLetGoOfTheHelper) {
    turn_on(Origin::own_start);
    EXPECT_TRUE(app->shutdown());
    skip_time(kWatchInterval * 3);
    EXPECT_EQ(sent_meanwhile(), "STOP_HALTMERE EXIT " + kClaimSequence + " ");
}

TEST_F(KillSwitchWatch, AConnectionLetsGoOfAWantedKillSwitchThatIsDead) {
    turn_on(Origin::own_start);
    EXPECT_FALSE(app->let_go_of_dead_haltmere());  // it protects: the connection is refused instead
    EXPECT_EQ(helper->take_names(), "");

    helper->answer(HelperCommand::start_haltmere, {HelperStatus::error});
    skip_time(kWatchInterval);
    ASSERT_TRUE(sent("HALTMERE_ACTIVE START_HALTMERE"));
    ASSERT_TRUE(eventually([&] { return !app->is_haltmere_active_nowait(); }));
    EXPECT_TRUE(app->let_go_of_dead_haltmere());
    EXPECT_TRUE(app->let_go_of_dead_haltmere());
    EXPECT_EQ(helper->take_names(), "STOP_HALTMERE");
    skip_time(kWatchInterval * 3);
    EXPECT_EQ(sent_meanwhile(), "");
}

// The connection found it dead; armed again before the connection lets go of it, it protects, and the connection is
// refused as with any kill switch that protects.
TEST_F(KillSwitchWatch, AConnectionKeepsAKillSwitchArmedAgainBeforeItLetsGo) {
    turn_on(Origin::own_start);
    helper->answer(HelperCommand::haltmere_active, ok(false));
    helper->answer_once(HelperCommand::start_haltmere, {HelperStatus::error});
    skip_time(kWatchInterval);
    ASSERT_TRUE(sent("HALTMERE_ACTIVE START_HALTMERE"));
    ASSERT_TRUE(eventually([&] { return !app->is_haltmere_active_nowait(); }));

    received_.clear();
    skip_time(kWatchInterval);
    ASSERT_TRUE(sent("HALTMERE_ACTIVE START_HALTMERE"));
    ASSERT_TRUE(eventually([&] { return app->is_haltmere_active_nowait(); }));
    EXPECT_FALSE(app->let_go_of_dead_haltmere());
    EXPECT_EQ(helper->take_names(), "");
}

// The question would wait behind a command that holds the helper's library, as a long teardown does, and time out;
// a command that leaves the library free is no reason to wait.
TEST_F(KillSwitchWatch, AsksNothingWhileACommandOfItsOwnHoldsTheHelper) {
    turn_on(Origin::own_start);
    helper->answer(HelperCommand::haltmere_active, ok(true));
    helper->answer(HelperCommand::stop_config, kSilence);
    auto stopping = std::async(std::launch::async, [&] { return app->stop_config("copenhagen.openvpn"); });
    const Frame stop = helper->take(HelperCommand::stop_config);

    skip_time(kWatchInterval * 3);
    EXPECT_EQ(sent_meanwhile(), "");
    helper->reply(stop, {});
    EXPECT_TRUE(stopping.get());

    helper->answer(HelperCommand::cancel_start, kSilence);
    auto cancelling =
        std::async(std::launch::async, [&] { return app->request(HelperCommand::cancel_start, {}, false); });
    const Frame cancel = helper->take(HelperCommand::cancel_start);
    skip_time(kWatchInterval);
    EXPECT_TRUE(sent("HALTMERE_ACTIVE")) << received_;
    helper->reply(cancel, {});
    EXPECT_TRUE(cancelling.get().ok());
    EXPECT_EQ(times_logged("no reply from the VPN helper"), 0U) << log_text();
}

}  // namespace
}  // namespace test
