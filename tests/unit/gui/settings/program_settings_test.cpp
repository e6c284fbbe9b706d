#include "gui/settings/program_settings.h"

#include <thread>

#include "gui/settings/bypass_rules.h"
#include "gui/settings/connection_share.h"
#include "gui/settings/hot_key.h"
#include "gui/settings/run_at_startup.h"
#include "gui/settings/window_positions.h"
#include "tests/unit/gui/settings/settings_fixture.h"

using nlohmann::json;

namespace {

class ProgramSettingsTest : public test::SettingsTest {
protected:
    static json stored() { return document(kProgramSettingsFile); }

    test::NotificationCounter changes{kProgramSettingsChanged};
};

TEST_F(ProgramSettingsTest, TheFirstStartSetsEverythingUpAndTheSecondWritesNothing) {
    ASSERT_TRUE(RemoveDirectoryW(get_app_data_folder().c_str()));
    test::write_text(get_app_data_folder(), "a file in the folder's place");
    restart();

    const json first = stored();
    EXPECT_EQ(first.size(), 29U + 17U + 2U);  // defaults, steps, and the two keys that only steps write
    EXPECT_EQ(settings_get_install_uuid().size(), 36U);
    EXPECT_TRUE(settings_get_enable_tun_mode());
    EXPECT_FALSE(settings_get_run_at_startup());
    EXPECT_EQ(test::log_text(), "");

    put(kProgramSettingsFile, first.dump(2));
    restart();
    EXPECT_EQ(contents(kProgramSettingsFile), first.dump(2));
}

TEST_F(ProgramSettingsTest, DefaultsYieldToAnyValueAndStepsToAnyMark) {
    put(kProgramSettingsFile, R"({"ShowSwitchConnectionAlert":null, "InstallUUID":"mine", "EnableTunMode":false,
                                  "EnableHaltmere":true, "appInit163":false, "IgnoreHostsFile":true})");
    restart();
    EXPECT_TRUE(stored()["ShowSwitchConnectionAlert"].is_null());
    EXPECT_EQ(settings_get_install_uuid(), "mine");
    EXPECT_TRUE(settings_get_enable_haltmere());
    EXPECT_FALSE(settings_get_ignore_hosts_file());
    EXPECT_TRUE(settings_get_enable_tun_mode());

    settings_set_enable_tun_mode(false);
    restart();
    EXPECT_FALSE(settings_get_enable_tun_mode());
}

TEST_F(ProgramSettingsTest, AValueOfAnotherTypeReadsAsZero) {
    put(kProgramSettingsFile,
        R"({"real":5.0, "text":"true", "negative":-1, "wide":4294967297})" + std::string(3, '\0'));
    EXPECT_EQ(settings_get_int("real"), 0);
    EXPECT_FALSE(settings_get_bool("text"));
    EXPECT_EQ(settings_get_string("wide"), "");
    EXPECT_EQ(settings_get_int("negative"), -1);
    EXPECT_EQ(settings_get_int64("negative"), 0U);
    EXPECT_EQ(settings_get_int("wide"), 1);
}

TEST_F(ProgramSettingsTest, ObserversHearOfAChangeOnceItIsSavedAndTheLockIsFree) {
    bool seen = false;
    const Observation reader(kProgramSettingsChanged, [&](Notification) {
        std::thread([&] { seen = settings_get_launch_minimized() && stored()["launchMinfied"] == true; }).join();
    });
    settings_set_bypass_vpn(true);
    EXPECT_EQ(changes.count(), 0);
    settings_set_launch_minimized(true);
    EXPECT_TRUE(seen);
}

TEST_F(ProgramSettingsTest, TheLogWindowsFollowFlagLivesInMemoryAndIsAnnounced) {
    ASSERT_TRUE(settings_get_log_follow());
    settings_set_log_follow(false);
    settings_release_all();
    EXPECT_FALSE(settings_get_log_follow());
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(exists(kProgramSettingsFile));
    settings_set_log_follow(true);
}

TEST_F(ProgramSettingsTest, WritersOnSeveralThreadsLoseNothing) {
    {
        std::vector<std::jthread> writers;
        for (const char* prefix : {"a", "b", "c", "d"}) {
            writers.emplace_back([prefix] {
                for (int index = 0; index < 10; ++index) settings_set_int(prefix + std::to_string(index), index);
            });
        }
    }
    EXPECT_EQ(stored().size(), 40U);
}

TEST_F(ProgramSettingsTest, TraceSettingsAreErasedWhenOffAndReportAFailedSave) {
    ASSERT_TRUE(settings_set_trace_attention_focus("caf\xc3\xa9 \xff") && settings_set_trace_simple_probing(true));
    EXPECT_EQ(contents(kProgramSettingsFile),
              "{\"TraceAttentionFocus\":\"caf\u00e9 \ufffd\",\"TraceSimpleProbing\":true}");
    {
        const auto held = lock_file(kProgramSettingsFile);
        EXPECT_FALSE(settings_set_trace_simple_probing(false));
        EXPECT_FALSE(settings_get_trace_simple_probing());
    }
    EXPECT_TRUE(settings_set_trace_attention_focus(""));
    EXPECT_EQ(contents(kProgramSettingsFile), "{}");
}

TEST_F(ProgramSettingsTest, OnlyASensibleHotKeyIsReadBack) {
    for (const HotKey senseless : {HotKey{0, 3}, HotKey{86, 16}, HotKey{86, -1}}) {
        settings_set_hot_key(HotKeyType::Toggle, senseless);
        EXPECT_EQ(settings_get_hot_key(HotKeyType::Toggle), nullptr);
    }
    settings_set_hot_key(HotKeyType::Connect, {67, 15});
    EXPECT_EQ(*settings_get_hot_key(HotKeyType::Connect), (HotKey{67, 15}));
    EXPECT_EQ(settings_get_hot_key(HotKeyType::Disconnect), nullptr);
}

TEST_F(ProgramSettingsTest, TheTraceWindowNeedsAllFourEdges) {
    put(kProgramSettingsFile, R"({"MainWindowPositionTop":10, "TraceWindowPositionLeft":1,
                                  "TraceWindowPositionTop":2, "TraceWindowPositionRight":3})");
    RECT position = settings_get_main_window_position();
    EXPECT_FALSE(settings_get_trace_window_position(position));
    const auto edges = [&] { return std::array{position.left, position.top, position.right, position.bottom}; };
    EXPECT_EQ(edges(), (std::array{0L, 10L, 0L, 0L}));

    settings_set_trace_window_position({-5, 6, 7, 8});
    settings_release_all();
    EXPECT_TRUE(settings_get_trace_window_position(position));
    EXPECT_EQ(edges(), (std::array{-5L, 6L, 7L, 8L}));
}

TEST_F(ProgramSettingsTest, MalformedBypassRulesAreSkippedAndLeftInTheFile) {
    put(kProgramSettingsFile, R"({"other":{}, "BypassRules":[{"type":"exact_domain","value":"Example.COM."},
        {"type":"domain","value":"a.b"}, {"type":"ip","value":"1.2.3.4\n;lumrel x"}, 7, {"type":"cidr","value":"10.0.0.0/8"}]})");
    const std::vector<BypassRule> rules = settings_get_bypass_rules();
    EXPECT_TRUE(settings_get_bypass_rule_list("absent").empty());
    EXPECT_TRUE(settings_get_bypass_rule_list("other").empty());
    const std::string dropped = "Dropping a malformed entry of setting BypassRules\n";
    EXPECT_EQ(test::log_text(), dropped + dropped + dropped + "Ignoring setting other: it is not a list\n");
    EXPECT_EQ(stored()["BypassRules"].size(), 5U);

    settings_set_bypass_rules(rules);
    EXPECT_EQ(stored()["BypassRules"],
              R"([{"type":"exact_domain","value":"example.com"}, {"type":"cidr","value":"10.0.0.0/8"}])"_json);
    settings_set_bypass_rules({});
    EXPECT_EQ(stored()["BypassRules"], json::array());
}

TEST_F(ProgramSettingsTest, ASharingChoiceIsSavedOnlyWhenCommitted) {
    settings_commit_connection_share("eth0", "10.0.0.1");
    settings_set_pending_connection_share("", "10.0.0.5");
    EXPECT_TRUE(settings_has_pending_connection_share());
    EXPECT_EQ(settings_get_effective_connection_share_interface_id(), "eth0");
    EXPECT_EQ(settings_get_effective_connection_share_ip_address(), "10.0.0.5");
    EXPECT_EQ(settings_get_connection_share_ip_address(), "10.0.0.1");

    settings_commit_connection_share("", "10.0.0.5");
    EXPECT_FALSE(settings_has_pending_connection_share());
    EXPECT_EQ(stored(),
              R"({"connection_share_interface_id":"default", "connection_share_ip_address":"10.0.0.5"})"_json);
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(ProgramSettingsTest, EachLaunchLearnsTheDateOfTheOneBefore) {
    put(kProgramSettingsFile, R"({"LastLaunchDate":-5})");
    const uint64_t first = settings_update_last_launch_date();
    EXPECT_EQ(stored()["LastLaunchDate"], first);
    put(kProgramSettingsFile, R"({"LastLaunchDate":5})");
    EXPECT_EQ(settings_update_last_launch_date(), 5U);
    EXPECT_GE(settings_update_last_launch_date(), first);
}

}  // namespace
