// A restriction on the values that a property may take.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/settings/model/regex_match.h"

enum class RuleType : int32_t { Range = 0, Regex = 1, Set = 2 };

class Rule {
public:
    explicit Rule(RuleType type) : type_(type) {}

    // Throws std::invalid_argument.
    static Rule from_stored_json(const nlohmann::json& stored);
    nlohmann::json to_json() const;

    RuleType type() const { return type_; }

    // Each throws std::logic_error on a rule of another type, and std::invalid_argument for a missing text.
    void set_range(int64_t from, int64_t to);
    void set_regex(std::optional<std::string_view> expression);
    void add_set_item(std::optional<std::string_view> item);

    // No value satisfies an expression that does not compile. With a budget, its matching is paid from it, which
    // throws as `MatchBudget::spend` does.
    bool validate(std::optional<std::string_view> value) const;
    bool validate(std::optional<std::string_view> value, MatchBudget& budget) const;

private:
    bool validate_within(std::optional<std::string_view> value, MatchBudget* budget) const;

    RuleType type_;
    int64_t from_ = 0;
    int64_t to_ = 0;
    std::string expression_;
    std::vector<std::string> set_;
};
