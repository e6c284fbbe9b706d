// A bypass rule names traffic that goes around the VPN; the GUI and the helper service read it alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The numbers are part of the stored and exchanged data.
enum class bypass_rule_type { domain_suffix = 0, exact_domain = 1, ip = 2, cidr = 3, dns_only = 4 };

struct BypassRule {
    bypass_rule_type type = bypass_rule_type::domain_suffix;
    std::string value;  // normalised: printable ASCII

    // The value as the user reads it: an "xn--" name in its Unicode form.
    std::wstring display_value() const;

    // The line that carries the rule in a connection file; empty when the value is invalid.
    std::string directive() const;

    // By meaning, not by spelling. A rule with an invalid value equals nothing.
    bool operator==(const BypassRule& other) const;
};

constexpr bool is_domain_rule_type(bypass_rule_type type) {
    return type == bypass_rule_type::domain_suffix || type == bypass_rule_type::exact_domain ||
           type == bypass_rule_type::dns_only;
}

// The name in settings and directives; null for a number that is no type.
const char* bypass_rule_type_name(bypass_rule_type type);
std::optional<bypass_rule_type> bypass_rule_type_from_name(std::string_view name);

// A domain in lower case without its closing dot, an address or range unchanged; nothing when invalid.
std::optional<std::string> bypass_rule_normalize(bypass_rule_type type, std::string_view value);

// IP or CIDR when the text looks like one (the prefix length is not judged), else exact domain.
bypass_rule_type bypass_rule_guess_type(std::string_view text);

bool bypass_rule_values_equal(bypass_rule_type left_type, std::string_view left, bypass_rule_type right_type,
                              std::string_view right);

// ";lumrel bypass TYPE VALUE", without a line ending.
std::optional<std::string> bypass_rule_format_directive(bypass_rule_type type, std::string_view value);

// Reads the "TYPE VALUE" of such a directive.
std::optional<BypassRule> bypass_rule_parse_line(std::string_view text);

// The rule as an entry of drovel's access list and as a value of Xray's routing; nothing for a DNS-only rule.
std::optional<std::string> format_bypass_rule_pattern(const BypassRule& rule);
std::optional<std::string> format_bypass_rule_xray(const BypassRule& rule);
