// Bypass rules as the user sees and types them. The checks that need Windows are in rule_entry.h.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "common/bypass/rule.h"

// In the order of every list that the user sees.
std::span<const bypass_rule_type> all_bypass_rule_types();

std::wstring bypass_rule_type_display_name(bypass_rule_type type);

// Removes Unicode's white space wherever it stands.
std::wstring remove_white_space(std::wstring_view text);

// The type that the entered text suggests: IP, CIDR or exact domain.
bypass_rule_type bypass_rule_value_type(std::wstring_view entered);

inline std::optional<std::string> normalized_bypass_rule_value(bypass_rule_type type, std::string_view value) {
    return bypass_rule_normalize(type, value);
}
