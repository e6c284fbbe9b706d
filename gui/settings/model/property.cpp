#include "gui/settings/model/property.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "gui/settings/json_members.h"

using nlohmann::json;

Property Property::from_stored_json(const json& stored) {
    if (!stored.is_object()) throw std::invalid_argument("Cannot instantiate Property without a JSON object");

    Property property;
    property.key_ = required(json_as_string(json_value_at(stored, "propertyKey")),
                             "Cannot instantiate Property object without a key");
    property.default_value_ = required(json_as_string(json_value_at(stored, "defaultValue")),
                                       "Cannot instantiate Property object without a value");
    if (json_as_int64(json_value_at(stored, "type")) == static_cast<int64_t>(PropertyType::Blob)) {
        property.type_ = PropertyType::Blob;
    }
    property.blob_ = json_string_at(stored, "propertyBlob");
    property.hidden_ = json_flag_at(stored, "hidden");
    property.manual_property_ = json_flag_at(stored, "manualProperty");
    property.disabled_ = json_flag_at(stored, "disabled");
    if (std::string chosen = json_string_at(stored, "propertyValue"); !chosen.empty()) {
        property.chosen_value_ = std::move(chosen);
    }
    if (const json* rule = json_value_at(stored, "rule")) property.rule_ = Rule::from_stored_json(*rule);
    return property;
}

json Property::to_json() const {
    json stored;
    stored["type"] = static_cast<int32_t>(type_);
    stored["propertyKey"] = key_;
    stored["defaultValue"] = default_value_;
    stored["propertyBlob"] = blob_;
    if (chosen_value_) stored["propertyValue"] = *chosen_value_;
    if (hidden_) stored["hidden"] = true;
    if (manual_property_) stored["manualProperty"] = true;
    if (disabled_) stored["disabled"] = true;
    if (rule_) stored["rule"] = rule_->to_json();
    return stored;
}

template <typename Check>
bool Property::attach_rule(Rule rule, Check is_valid) {
    if (!is_valid(rule, default_value_)) return false;
    if (chosen_value_ && !is_valid(rule, *chosen_value_)) chosen_value_.reset();
    rule_ = std::move(rule);
    return true;
}

bool Property::set_rule(Rule rule) {
    return attach_rule(std::move(rule),
                       [](const Rule& checked, const std::string& value) { return checked.validate(value); });
}

bool Property::set_rule(Rule rule, MatchBudget& budget) {
    return attach_rule(std::move(rule), [&budget](const Rule& checked, const std::string& value) {
        return checked.validate(value, budget);
    });
}

bool Property::value_is_valid(std::string_view value) const {
    return !rule_ || rule_->validate(value);
}
