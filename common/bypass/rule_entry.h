// Turns what the user typed into a bypass rule, with Windows' Unicode tables for internationalised names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/bypass/rule_text.h"
#include "common/win32.h"

// Nothing when the entered text is no valid value of the type.
std::optional<BypassRule> validate_bypass_rule_value(std::wstring_view entered, bypass_rule_type type);

// The plain, lower-case, composed form that IDNA encodes; nothing when it holds an invisible character.
std::optional<std::wstring> prepare_bypass_domain(std::wstring_view text);

std::optional<std::wstring> bypass_rule_normalize_text(std::wstring_view text, NORM_FORM form);
std::optional<std::wstring> bypass_rule_lowercase(std::wstring_view text);
