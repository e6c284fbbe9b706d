#include "gui/api/protocol/info_items.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "common/text.h"
#include "common/utf.h"
#include "gui/api/protocol/reply_reading.h"
#include "gui/settings/json_members.h"

namespace {

using nlohmann::json;

constexpr size_t kMaxRuleText = 255;
constexpr double kLargestExactInteger = 0x1p53;

std::optional<std::string> string_or_number_text(const json* value) {
    if (!value || !value->is_number()) return json_as_string(value);
    const double number = value->get<double>();
    const bool is_whole = std::trunc(number) == number && std::abs(number) < kLargestExactInteger;
    return is_whole ? std::to_string(static_cast<int64_t>(number)) : value->dump();
}

std::string quoted_with_length(const std::string& text) {
    return "'" + text + "'[" + std::to_string(text.size()) + "]";
}

Rule parse_range_rule(const json& object) {
    const auto from = integer_at(object, "from");
    const auto to = integer_at(object, "to");
    if (!from) reject(31, "Range rule needs a 'from' value");
    if (!to) reject(33, "Range rule needs a 'to' value");
    if (!std::in_range<int32_t>(*from)) reject(32, "From value for range rule is out of bounds");
    if (!std::in_range<int32_t>(*to)) reject(32, "To value for range rule is out of bounds");
    if (*to < *from) reject(35, "From value is larger than to value in range rule");

    Rule rule(RuleType::Range);
    rule.set_range(*from, *to);
    return rule;
}

Rule parse_regex_rule(const json& object) {
    const auto expression = json_as_string(json_value_at(object, "expression"));
    if (!expression) reject(36, "Regex rule needs an expression");
    if (expression->size() > kMaxRuleText)
        reject(37, "Expression length is too long " + quoted_with_length(*expression));

    Rule rule(RuleType::Regex);
    rule.set_regex(*expression);
    return rule;
}

Rule parse_set_rule(const json& object) {
    const json* items = json_value_at(object, "set");
    if (!items || !items->is_array()) reject(38, "Set rule needs an array of strings or numbers");

    Rule rule(RuleType::Set);
    for (const json& item : *items) {
        const auto text = string_or_number_text(&item);
        if (!text) reject(39, "Set rule items must be strings or numbers");
        if (text->size() > kMaxRuleText) reject(40, "Set value is too long: " + quoted_with_length(*text));
        rule.add_set_item(*text);
    }
    return rule;
}

Rule parse_rule(const json& object) {
    const auto type = json_as_string(json_value_at(object, "type"));
    if (!type) reject(30, "Expected rule type");
    if (type == "range") return parse_range_rule(object);
    if (type == "regex") return parse_regex_rule(object);
    if (type == "set") return parse_set_rule(object);
    reject(30, "Invalid rule type '" + *type + "'");
}

void parse_key_and_value(const json& object, Property& property) {
    property.set_key(json_string_at(object, "key"));
    if (property.key().empty()) reject(26, "Expected property key to be set");
    const auto value = string_or_number_text(json_value_at(object, "value"));
    if (!value) reject(27, "Expected property value to be set");
    property.set_default_value(*value);
}

bool attach_rule(Property& property, Rule rule, MatchBudget& budget) {
    try {
        return property.set_rule(std::move(rule), budget);
    } catch (const MatchCeilingReached&) {
        throw RuleChecksTooCostly(property.key(), true);
    } catch (const MatchBudgetSpent&) {
        throw RuleChecksTooCostly(property.key(), false);
    }
}

bool is_tun_proxy_directive(std::string_view line) {
    line = common::trim(line);
    if (!common::consume(line, ";") && !common::consume(line, "#")) return false;
    const std::vector<std::string_view> words = common::words(line);
    return words.size() >= 2 && common::equals_ignoring_case(words[0], "lumrel") &&
           common::starts_with_ignoring_case(words[1], "settunproxy");
}

}  // namespace

std::shared_ptr<Property> parse_property(const json& object, MatchBudget& budget) {
    // A reply may hold a million properties without a rule, which take seconds to read.
    if (budget.cancelled()) throw MatchingCancelled();
    auto property = std::make_shared<Property>();
    if (const auto blob = json_as_string(json_value_at(object, "blob"))) {
        property->set_blob(*blob);
        property->set_type(PropertyType::Blob);
    } else {
        parse_key_and_value(object, *property);
    }

    const json* hidden = json_value_at(object, "hidden");
    if (hidden && !hidden->is_string()) reject(28, "Expected property hidden value to be a string");
    property->set_hidden(json_as_string(hidden) != "no");

    const json* rule = json_value_at(object, "rule");
    if (rule && rule->is_object() && !attach_rule(*property, parse_rule(*rule), budget)) {
        reject(29, "Received invalid option rule; conflicts with default value");
    }
    return property;
}

bool sets_tun_proxy(const Property& property) {
    const bool is_blob = property.type() == PropertyType::Blob;
    const std::string text = is_blob ? property.blob() : property.key() + " " + property.value();
    return std::ranges::any_of(common::words(text, "\r\n"), is_tun_proxy_directive);
}

ParsedSecret parse_secret(const json& object) {
    const std::string file_name = json_string_at(object, "filename");
    const std::wstring wide_name = common::to_wide(file_name);
    const auto data = json_as_string(json_value_at(object, "data"));
    if (!data || !is_valid_secret_file_name(wide_name)) return {};
    return {Secret::from_base64(wide_name, *data), file_name};
}
