#include "common/bypass/rule_entry.h"

#include <gtest/gtest.h>

namespace {

TEST(BypassRuleEntry, DomainsAreStoredAsAsciiAndShownAsUnicode) {
    const struct {
        const wchar_t* entered;
        const char* stored;
        const wchar_t* shown;
    } cases[] = {
        {L" Exa mple.COM.\u00A0", "example.com", L"example.com"},
        {L"BU\u0308cher.example", "xn--bcher-kva.example", L"bücher.example"},
        {L"ｅｘａｍｐｌｅ\u3002ｃｏｍ", "example.com", L"example.com"},
    };
    for (const auto& each : cases) {
        const BypassRule rule = validate_bypass_rule_value(each.entered, bypass_rule_type::exact_domain).value();
        EXPECT_EQ(rule.value, each.stored);
        EXPECT_EQ(rule.display_value(), each.shown);
    }
}

TEST(BypassRuleEntry, BlankEntriesAndInvisibleCharactersAreInvalid) {
    for (const wchar_t* entered : {L" \t\u3000", L"a\u200Bb.com", L"a\u00ADb.com", L"a\U000E0041.com"}) {
        for (const auto type : all_bypass_rule_types()) EXPECT_FALSE(validate_bypass_rule_value(entered, type));
    }
}

TEST(BypassRuleEntry, AddressesOnlyLoseTheirBlanks) {
    const wchar_t* entered = L" 2001:DB8:: / 32";
    EXPECT_EQ(validate_bypass_rule_value(entered, bypass_rule_value_type(entered)).value().value, "2001:DB8::/32");
}

}  // namespace
