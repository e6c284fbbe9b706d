// The user's bypass rules and their form in the settings file.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "common/bypass/rule.h"

// Malformed entries are logged and left out; they stay in the file.
std::vector<BypassRule> settings_get_bypass_rules();
void settings_set_bypass_rules(const std::vector<BypassRule>& rules);

std::vector<BypassRule> settings_get_bypass_rule_list(std::string_view key);
void settings_set_bypass_rule_list(std::string_view key, const std::vector<BypassRule>& rules);

// {"type": the type's name, "value": ...}. Reading normalises the value again.
nlohmann::json bypass_rule_to_json(const BypassRule& rule);
std::optional<BypassRule> bypass_rule_from_json(const nlohmann::json& stored);
