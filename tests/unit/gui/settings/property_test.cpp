#include "tests/unit/gui/settings/model_fixture.h"

using nlohmann::json;

namespace {

Rule rule(const char* stored) {
    return Rule::from_stored_json(json::parse(stored));
}

Rule regex(const std::string& expression) {
    Rule made(RuleType::Regex);
    made.set_regex(expression);
    return made;
}

TEST(Rule, AcceptsOnlyItsValues) {
    const struct {
        Rule rule;
        test::Lines valid;
        test::Lines invalid;
    } cases[] = {
        {rule(R"({"type":0,"from":1,"to":65535})"),
         {"1", "65535", "00080"},
         {"0", "65536", "+1", " 1", "1 ", "", "9223372036854775808"}},
        {rule(R"({"type":0,"from":-10,"to":-1})"), {"-5"}, {"-0", "-"}},
        {rule(R"({"type":2,"set":["udp",""]})"), {"udp", ""}, {"UDP", "tcp"}},
        {regex("[a-z]+"), {"abc"}, {"abc1", "1abc", "abc\n", ""}},
        {regex("a|ab"), {"a", "ab"}, {"abb"}},
        {regex(R"(\u00e9.)"), {"\u00e9\u20ac"}, {"\u00e9\r", "\u00e9\xff"}},
        {regex(""), {""}, {"a"}},
        {regex("(unclosed"), {}, {"unclosed", "(unclosed"}},
    };
    for (const auto& [checked, valid, invalid] : cases) {
        for (const auto& value : valid) EXPECT_TRUE(checked.validate(value)) << checked.to_json() << value;
        for (const auto& value : invalid) EXPECT_FALSE(checked.validate(value)) << checked.to_json() << value;
        EXPECT_FALSE(checked.validate(std::nullopt));
    }
}

TEST(Rule, SurvivesLongValuesAndExplosiveExpressions) {
    EXPECT_TRUE(regex("(a|b)*").validate(std::string(50'000, 'a')));
    EXPECT_FALSE(regex("(a+)+[bc]").validate(std::string(64, 'a')));
    EXPECT_FALSE(regex(std::string(100'000, '(')).validate("a"));
}

TEST(Rule, PaysItsMatchingFromABudgetWhenGivenOne) {
    const Rule slow = regex("(a?){19}a{19}");  // about a million steps
    const std::string value(19, 'a');
    EXPECT_TRUE(slow.validate(value));  // a value of the user's own has a limit for each match, and no more

    MatchBudget budget(10 * kMatchSteps);
    EXPECT_TRUE(regex("udp|tcp").validate("tcp", budget));
    EXPECT_GT(budget.steps_left(), 10 * kMatchSteps - 100);  // its compiling and a few steps
    EXPECT_TRUE(slow.validate(value, budget));
    EXPECT_LT(budget.steps_left(), 10 * kMatchSteps - 1'000'000);

    Property property;
    property.set_default_value(value);
    MatchBudget small(kMatchSteps / 2);
    EXPECT_THROW(property.set_rule(slow, small), MatchBudgetSpent);
    EXPECT_TRUE(property.value_is_valid("b"));  // the rule was not attached

    MatchBudget cancelled(kMatchSteps, [] { return true; });
    EXPECT_THROW(regex("a").validate("a", cancelled), MatchingCancelled);
}

TEST(Rule, RefusesTheSettersOfOtherTypes) {
    EXPECT_THROW(Rule(RuleType::Set).set_range(1, 2), std::logic_error);
    EXPECT_THROW(Rule(RuleType::Range).set_regex("a"), std::logic_error);
    EXPECT_THROW(Rule(RuleType::Regex).add_set_item("a"), std::logic_error);
}

TEST(Property, NamesWhatIsWrongWithItsStoredForm) {
    const auto with_rule = [](const std::string& text) {
        return R"({"propertyKey":"k","defaultValue":"v","rule":)" + text + "}";
    };
    const std::pair<std::string, const char*> cases[] = {
        {"[]", "Cannot instantiate Property without a JSON object"},
        {R"({"propertyKey":1,"defaultValue":"v"})", "Cannot instantiate Property object without a key"},
        {R"({"propertyKey":"k"})", "Cannot instantiate Property object without a value"},
        {with_rule("null"), "Stored rule has no type"},
        {with_rule(R"({"type":-1})"), "Stored rule has an unknown type"},
        {with_rule(R"({"type":4294967296})"), "Stored rule has an unknown type"},
        {with_rule(R"({"type":0,"from":1,"to":2.0})"), "Stored range rule needs integer from and to"},
        {with_rule(R"({"type":1})"), "Stored regex rule needs an expression"},
        {with_rule(R"({"type":2,"set":[]})"), "Stored set rule needs a non-empty array"},
        {with_rule(R"({"type":2,"set":["a",1]})"), "Stored set rule items must be strings"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(test::refusal([&] { Property::from_stored_json(json::parse(row.first)); }), row.second);
    }
}

TEST(Property, IgnoresOptionalMembersOfAnotherType) {
    const auto stored = R"({"propertyKey":"k","defaultValue":"v","type":1.0,"hidden":"true","propertyValue":""})"_json;
    EXPECT_EQ(Property::from_stored_json(stored).to_json(),
              R"({"propertyKey":"k","defaultValue":"v","type":0,"propertyBlob":""})"_json);
}

TEST(Property, TakesOnlyARuleThatItsDefaultPasses) {
    auto port = Property::from_stored_json(R"({"propertyKey":"port","defaultValue":"443","propertyValue":"80"})"_json);
    ASSERT_TRUE(port.set_rule(rule(R"({"type":0,"from":1,"to":500})")));
    EXPECT_FALSE(port.set_rule(regex("80")));
    EXPECT_EQ(port.value(), "80");
    EXPECT_TRUE(port.value_is_valid("500"));

    ASSERT_TRUE(port.set_rule(regex("4.*")));
    EXPECT_EQ(port.value(), "443");
    EXPECT_FALSE(port.value_is_valid("500"));
}

}  // namespace
