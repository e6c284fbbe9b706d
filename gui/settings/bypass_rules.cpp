#include "gui/settings/bypass_rules.h"

#include "gui/runtime/logger.h"
#include "gui/runtime/text.h"
#include "gui/settings/json_members.h"
#include "gui/settings/store/settings_store.h"

using nlohmann::json;

namespace {

constexpr std::string_view kBypassRules = "BypassRules";

}  // namespace

std::vector<BypassRule> settings_get_bypass_rules() {
    return settings_get_bypass_rule_list(kBypassRules);
}

void settings_set_bypass_rules(const std::vector<BypassRule>& rules) {
    settings_set_bypass_rule_list(kBypassRules, rules);
}

std::vector<BypassRule> settings_get_bypass_rule_list(std::string_view key) {
    const json stored = program_settings_store().read([&](const json& document) {
        const json* value = json_value_at(document, key);
        return value ? *value : json();
    });
    if (stored.is_null()) return {};
    if (!stored.is_array()) {
        Logger::print(L"Ignoring setting %s: it is not a list", utf8_to_wstring(key).c_str());
        return {};
    }

    std::vector<BypassRule> rules;
    for (const json& entry : stored) {
        if (std::optional<BypassRule> rule = bypass_rule_from_json(entry)) {
            rules.push_back(std::move(*rule));
        } else {
            Logger::print(L"Dropping a malformed entry of setting %s", utf8_to_wstring(key).c_str());
        }
    }
    return rules;
}

void settings_set_bypass_rule_list(std::string_view key, const std::vector<BypassRule>& rules) {
    json stored = json::array();
    for (const BypassRule& rule : rules) stored.push_back(bypass_rule_to_json(rule));
    program_settings_store().modify([&](json& document) { document[key] = std::move(stored); });
}

json bypass_rule_to_json(const BypassRule& rule) {
    const char* type_name = bypass_rule_type_name(rule.type);
    return {{"type", type_name ? type_name : ""}, {"value", rule.value}};
}

std::optional<BypassRule> bypass_rule_from_json(const json& stored) {
    const std::optional<bypass_rule_type> type = bypass_rule_type_from_name(json_string_at(stored, "type"));
    if (!type) return std::nullopt;
    std::optional<std::string> value = bypass_rule_normalize(*type, json_string_at(stored, "value"));
    if (!value) return std::nullopt;
    return BypassRule{*type, std::move(*value)};
}
