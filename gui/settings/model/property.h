// One item of an engine's configuration: a key with a value, or a blob of text.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/settings/model/rule.h"

enum class PropertyType : int32_t { KeyValue = 0, Blob = 1 };

// Has no lock: it is filled by the thread that parses it, and only read once it is shared.
class Property {
public:
    // Throws std::invalid_argument.
    static Property from_stored_json(const nlohmann::json& stored);
    nlohmann::json to_json() const;

    PropertyType type() const { return type_; }
    const std::string& key() const { return key_; }
    const std::string& default_value() const { return default_value_; }
    // The chosen value, or else the default.
    const std::string& value() const { return chosen_value_ ? *chosen_value_ : default_value_; }
    const std::string& blob() const { return blob_; }
    bool hidden() const { return hidden_; }
    bool manual_property() const { return manual_property_; }
    bool disabled() const { return disabled_; }

    void set_type(PropertyType type) { type_ = type; }
    void set_key(std::optional<std::string_view> key) { key_ = key.value_or(""); }
    void set_default_value(std::optional<std::string_view> value) { default_value_ = value.value_or(""); }
    void set_blob(std::optional<std::string_view> blob) { blob_ = blob.value_or(""); }
    void set_hidden(bool hidden) { hidden_ = hidden; }

    // Refuses a rule that the default value fails. A chosen value that fails it is dropped. With a budget, the
    // checks are paid from it, which throws as `MatchBudget::spend` does and leaves the property as it was.
    bool set_rule(Rule rule);
    bool set_rule(Rule rule, MatchBudget& budget);
    bool value_is_valid(std::string_view value) const;

private:
    template <typename Check>
    bool attach_rule(Rule rule, Check is_valid);

    PropertyType type_ = PropertyType::KeyValue;
    std::string key_;
    std::string default_value_;
    std::optional<std::string> chosen_value_;
    std::string blob_;
    bool hidden_ = false;
    bool manual_property_ = false;
    bool disabled_ = false;
    std::optional<Rule> rule_;
};

using PropertyList = std::vector<std::shared_ptr<Property>>;
using GlobalProperties = std::map<std::string, PropertyList>;  // an account's lists, by name
