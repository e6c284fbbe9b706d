#include "common/bypass/rule.h"

#include <gtest/gtest.h>

namespace {

using enum bypass_rule_type;

TEST(BypassRule, ADirectiveIsReadNormalisedAndWrittenForEachEngine) {
    const struct {
        const char* line;
        const char* directive;
        std::optional<std::string> drovel;
        std::optional<std::string> xray;
    } cases[] = {
        {" exact_domain\tExample.COM. ", "exact_domain example.com", "^example\\.com$", "full:example.com"},
        {"domain_suffix _a-b.org", "domain_suffix _a-b.org", "_a-b.org", "domain:_a-b.org"},
        {"ip 2001:DB8::1", "ip 2001:DB8::1", "2001:DB8::1", "2001:DB8::1"},
        {"cidr 0.0.0.0/0", "cidr 0.0.0.0/0", "0.0.0.0/0", "0.0.0.0/0"},
        {"dns_only corp", "dns_only corp", std::nullopt, std::nullopt},
    };
    for (const auto& each : cases) {
        const BypassRule rule = bypass_rule_parse_line(each.line).value();
        EXPECT_EQ(rule.directive(), std::string(";lumrel bypass ") + each.directive);
        EXPECT_EQ(format_bypass_rule_pattern(rule), each.drovel);
        EXPECT_EQ(format_bypass_rule_xray(rule), each.xray);
    }
}

TEST(BypassRule, InvalidLinesAreRefused) {
    for (const char* line : {"", "ip", "IP 1.2.3.4", "ip 1.2.3.4 x", "ip 300.1.1.1", "ip fe80::1%2", "cidr 10.0.0.0/33",
                             "cidr 10.0.0.0/08", "cidr ::/129", "cidr 10.0.0.0//8", "cidr 10.0.0.0", "dns_only a..b",
                             "dns_only .", "dns_only -a.b", "dns_only a}", "dns_only a\nb", "exact_domain 1.2.3.4"}) {
        EXPECT_FALSE(bypass_rule_parse_line(line)) << line;
    }
    const std::string label(63, 'a');
    const std::string longest = label + "." + label + "." + label + "." + label.substr(2);
    EXPECT_TRUE(bypass_rule_normalize(exact_domain, longest + "."));
    EXPECT_FALSE(bypass_rule_normalize(exact_domain, longest + "a"));
    EXPECT_FALSE(bypass_rule_normalize(exact_domain, label + "a"));
}

TEST(BypassRule, RulesAreComparedByMeaning) {
    EXPECT_EQ((BypassRule{ip, "2001:db8::1"}), (BypassRule{ip, "2001:DB8:0::1"}));
    EXPECT_EQ((BypassRule{dns_only, "A.b."}), (BypassRule{dns_only, "a.b"}));
    EXPECT_NE((BypassRule{dns_only, "a.b"}), (BypassRule{exact_domain, "a.b"}));
    EXPECT_NE((BypassRule{cidr, "10.0.0.0/8"}), (BypassRule{cidr, "10.0.0.0/9"}));
    EXPECT_NE((BypassRule{ip, "x"}), (BypassRule{ip, "x"}));
}

TEST(BypassRule, TheTypeIsGuessedFromTheShape) {
    EXPECT_EQ(bypass_rule_guess_type("::1"), ip);
    EXPECT_EQ(bypass_rule_guess_type("10.0.0.0/33"), cidr);
    for (const char* text : {"", "10.0.0.0/", "a/8", "example.com"}) {
        EXPECT_EQ(bypass_rule_guess_type(text), exact_domain) << text;
    }
}

}  // namespace
