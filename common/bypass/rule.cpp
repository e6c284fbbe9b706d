#include "common/bypass/rule.h"

#include <algorithm>
#include <array>

#include "common/bypass/idna.h"
#include "common/ip_range.h"
#include "common/text.h"
#include "common/utf.h"

namespace {

using common::IpAddress;
using common::IpRange;

constexpr std::array kTypeNames = {"domain_suffix", "exact_domain", "ip", "cidr", "dns_only"};
constexpr size_t kMaxValueLength = 255;
constexpr size_t kMaxHostNameLength = 253;
constexpr size_t kMaxLabelLength = 63;
constexpr size_t kMaxDisplayLength = 1023;

bool is_number(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, common::is_digit);
}

bool is_label(std::string_view label) {
    const auto allowed = [](char c) { return common::is_letter(c) || common::is_digit(c) || c == '-' || c == '_'; };
    return !label.empty() && label.size() <= kMaxLabelLength && !label.starts_with('-') && !label.ends_with('-') &&
           std::ranges::all_of(label, allowed);
}

std::optional<std::string> normalize_host_name(std::string_view name) {
    if (name.ends_with('.')) name.remove_suffix(1);
    if (name.size() > kMaxHostNameLength) return std::nullopt;
    const auto labels = common::split(name, '.');
    if (!std::ranges::all_of(labels, is_label) || is_number(labels.back())) return std::nullopt;
    return common::lower(name);
}

}  // namespace

std::wstring BypassRule::display_value() const {
    const auto unicode = is_domain_rule_type(type) ? idna_to_unicode(value, kMaxDisplayLength) : std::nullopt;
    return common::to_wide(unicode.value_or(value));
}

std::string BypassRule::directive() const {
    return bypass_rule_format_directive(type, value).value_or("");
}

bool BypassRule::operator==(const BypassRule& other) const {
    return bypass_rule_values_equal(type, value, other.type, other.value);
}

const char* bypass_rule_type_name(bypass_rule_type type) {
    const auto index = static_cast<size_t>(type);
    return index < kTypeNames.size() ? kTypeNames[index] : nullptr;
}

std::optional<bypass_rule_type> bypass_rule_type_from_name(std::string_view name) {
    const auto* const found = std::ranges::find(kTypeNames, name);
    if (found == kTypeNames.end()) return std::nullopt;
    return static_cast<bypass_rule_type>(found - kTypeNames.begin());
}

// None of the three grammars admits a blank, quote, brace or comment sign, so a valid value can be written into
// any engine's configuration as it is.
std::optional<std::string> bypass_rule_normalize(bypass_rule_type type, std::string_view value) {
    if (value.size() > kMaxValueLength) return std::nullopt;
    if (is_domain_rule_type(type)) return normalize_host_name(value);
    if (type == bypass_rule_type::ip && IpAddress::parse(value)) return std::string(value);
    if (type == bypass_rule_type::cidr && common::contains(value, "/") && IpRange::parse(value))
        return std::string(value);
    return std::nullopt;
}

bypass_rule_type bypass_rule_guess_type(std::string_view text) {
    const size_t slash = text.find('/');
    if (!IpAddress::parse(text.substr(0, slash))) return bypass_rule_type::exact_domain;
    if (slash == std::string_view::npos) return bypass_rule_type::ip;
    return is_number(text.substr(slash + 1)) ? bypass_rule_type::cidr : bypass_rule_type::exact_domain;
}

bool bypass_rule_values_equal(bypass_rule_type left_type, std::string_view left, bypass_rule_type right_type,
                              std::string_view right) {
    const auto normal_left = bypass_rule_normalize(left_type, left);
    const auto normal_right = bypass_rule_normalize(right_type, right);
    if (left_type != right_type || !normal_left || !normal_right) return false;
    return is_domain_rule_type(left_type) ? normal_left == normal_right : IpRange::parse(left) == IpRange::parse(right);
}

std::optional<std::string> bypass_rule_format_directive(bypass_rule_type type, std::string_view value) {
    const auto normal = bypass_rule_normalize(type, value);
    if (!normal) return std::nullopt;
    return std::string(";lumrel bypass ") + bypass_rule_type_name(type) + " " + *normal;
}

std::optional<BypassRule> bypass_rule_parse_line(std::string_view text) {
    const auto words = common::words(text, " \t");
    if (words.size() != 2) return std::nullopt;
    const auto type = bypass_rule_type_from_name(words[0]);
    if (!type) return std::nullopt;
    auto value = bypass_rule_normalize(*type, words[1]);
    if (!value) return std::nullopt;
    return BypassRule{*type, std::move(*value)};
}

std::optional<std::string> format_bypass_rule_pattern(const BypassRule& rule) {
    if (rule.type == bypass_rule_type::dns_only) return std::nullopt;
    if (rule.type == bypass_rule_type::exact_domain) return "^" + common::replace_all(rule.value, ".", "\\.") + "$";
    return rule.value;
}

std::optional<std::string> format_bypass_rule_xray(const BypassRule& rule) {
    if (rule.type == bypass_rule_type::dns_only) return std::nullopt;
    if (rule.type == bypass_rule_type::domain_suffix) return "domain:" + rule.value;
    if (rule.type == bypass_rule_type::exact_domain) return "full:" + rule.value;
    return rule.value;
}
