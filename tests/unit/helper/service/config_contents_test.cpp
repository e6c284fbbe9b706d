#include "helper/service/library/config_contents.h"

#include <gtest/gtest.h>

#include "tests/unit/helper/service/captured_log.h"

using namespace lumrel;

TEST(RedirectRules, OfOneNameMergeInArrivalOrder) {
    config_contents config;
    for (const char* text : {"mail 80", "web\t1", "mail  8080 65535"})
        EXPECT_TRUE(config_add_redirect_rule(config, text));
    ASSERT_EQ(config.redirect_rules.size(), 2u);
    EXPECT_EQ(config.redirect_rules[0].name, "mail");
    EXPECT_EQ(config.redirect_rules[0].ports, "80 8080 65535");
}

TEST(RedirectRules, AreRefusedWithTheReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"mail", "No ports to be redirected\n"},
        {"mail  ", "No ports to be redirected\n"},
        {"mail 80,443", "Redirect rule contains invalid character in string: ','\n"},
        {"mail 0", "Redirect rule contains invalid value '0'\n"},
        {"mail 80 70000", "Redirect rule contains invalid value '70000'\n"},
    };
    for (const auto& [text, line] : cases) {
        const CapturedLog log;
        config_contents config;
        EXPECT_FALSE(config_add_redirect_rule(config, text));
        EXPECT_TRUE(config.redirect_rules.empty());
        EXPECT_EQ(log.text(), line);
    }
}

TEST(BypassRules, AreStoredNormalised) {
    const CapturedLog log;
    config_contents config;
    EXPECT_FALSE(config_add_bypass_rule(config, "ip 1.2.3.4 x"));
    EXPECT_TRUE(config_add_bypass_rule(config, "exact_domain Example.COM."));
    EXPECT_EQ(config.bypass_rules.size(), 1u);
    EXPECT_EQ(log.text(), "VPN bypass rule: exact_domain example.com\n");
}

TEST(ConfigLists, AlternativeDestinationsSplitAtTheFirstColon) {
    config_contents config;
    EXPECT_FALSE(config_add_alt_dest(config, "a"));
    EXPECT_TRUE(config_add_alt_dest(config, "a:b:c"));
    EXPECT_EQ(config.alt_dests.at(0).second, "b:c");
}

TEST(ConfigLists, AStartedOpenVpnKeepsItsManagementEndpoint) {
    config_contents config;
    config_add_accept(config, {"127.0.0.1", 1});
    config_add_accept(config, {"127.0.0.1", 16006});
    config_remove_accept(config, {"127.0.0.1", 1});
    config.flags.set(config_flag::openvpn_started);
    config_free_lists(config);
    EXPECT_EQ(config_first_accept_port(config), 16006);

    config.flags.clear(config_flag::openvpn_started);
    config_free_lists(config);
    EXPECT_EQ(config_first_accept_port(config), 0);
}

TEST(Log, WritesWholeLinesUpToItsLevel) {
    const CapturedLog log;
    lumrel_set_log_level(1);
    EXPECT_FALSE(lumrel_set_log_level(4));
    lumrel_log(kVerbose, "hidden");
    lumrel_log(kOrdinary, "%d", 1);
    lumrel_log(kOrdinary, "two\n");
    lumrel_log_line(kOrdinary, "%s\n");
    EXPECT_EQ(log.text(), "1\ntwo\n%s\n\n");
}
