#include "gui/settings/model/rule.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/text.h"
#include "gui/settings/json_members.h"
#include "gui/settings/model/regex_match.h"

using nlohmann::json;

namespace {

Rule stored_range(const json& stored) {
    constexpr char kError[] = "Stored range rule needs integer from and to";
    Rule rule(RuleType::Range);
    rule.set_range(required(json_as_int64(json_value_at(stored, "from")), kError),
                   required(json_as_int64(json_value_at(stored, "to")), kError));
    return rule;
}

Rule stored_regex(const json& stored) {
    Rule rule(RuleType::Regex);
    rule.set_regex(
        required(json_as_string(json_value_at(stored, "expression")), "Stored regex rule needs an expression"));
    return rule;
}

Rule stored_set(const json& stored) {
    const auto items = json_elements_at(stored, "set");
    if (items.empty()) throw std::invalid_argument("Stored set rule needs a non-empty array");
    Rule rule(RuleType::Set);
    for (const json& item : items) {
        rule.add_set_item(required(json_as_string(&item), "Stored set rule items must be strings"));
    }
    return rule;
}

}  // namespace

Rule Rule::from_stored_json(const json& stored) {
    switch (required(json_as_int64(json_value_at(stored, "type")), "Stored rule has no type")) {
        case static_cast<int64_t>(RuleType::Range): return stored_range(stored);
        case static_cast<int64_t>(RuleType::Regex): return stored_regex(stored);
        case static_cast<int64_t>(RuleType::Set): return stored_set(stored);
        default: throw std::invalid_argument("Stored rule has an unknown type");
    }
}

json Rule::to_json() const {
    json stored = {{"type", static_cast<int32_t>(type_)}};
    switch (type_) {
        case RuleType::Range:
            stored["from"] = from_;
            stored["to"] = to_;
            break;
        case RuleType::Regex: stored["expression"] = expression_; break;
        case RuleType::Set: stored["set"] = set_; break;
    }
    return stored;
}

void Rule::set_range(int64_t from, int64_t to) {
    if (type_ != RuleType::Range) throw std::logic_error("Setting range on a rule that is not a range");
    from_ = from;
    to_ = to;
}

void Rule::set_regex(std::optional<std::string_view> expression) {
    if (type_ != RuleType::Regex) throw std::logic_error("Setting regex expression on a rule that is not a regex");
    expression_ = required(expression, "Regex rule needs an expression");
}

void Rule::add_set_item(std::optional<std::string_view> item) {
    if (type_ != RuleType::Set) throw std::logic_error("Adding set item to a rule that is not a set");
    set_.emplace_back(required(item, "Set rule items cannot be empty"));
}

bool Rule::validate(std::optional<std::string_view> value) const {
    return validate_within(value, nullptr);
}

bool Rule::validate(std::optional<std::string_view> value, MatchBudget& budget) const {
    return validate_within(value, &budget);
}

bool Rule::validate_within(std::optional<std::string_view> value, MatchBudget* budget) const {
    if (!value) return false;
    switch (type_) {
        case RuleType::Range: {
            const std::optional<int64_t> number = common::parse_integer<int64_t>(*value);
            return number && from_ <= *number && *number <= to_;
        }
        case RuleType::Regex:
            return budget ? matches_whole(expression_, *value, *budget) : matches_whole(expression_, *value);
        case RuleType::Set: return std::ranges::find(set_, *value) != set_.end();
    }
    return false;
}
