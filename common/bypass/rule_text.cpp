#include "common/bypass/rule_text.h"

#include <array>

#include "common/utf.h"

namespace {

constexpr std::array kAllTypes = {bypass_rule_type::domain_suffix, bypass_rule_type::exact_domain, bypass_rule_type::ip,
                                  bypass_rule_type::cidr, bypass_rule_type::dns_only};

bool is_white_space(wchar_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::span<const bypass_rule_type> all_bypass_rule_types() {
    return kAllTypes;
}

std::wstring bypass_rule_type_display_name(bypass_rule_type type) {
    switch (type) {
        case bypass_rule_type::domain_suffix: return L"Domain Suffix";
        case bypass_rule_type::exact_domain: return L"Exact Domain";
        case bypass_rule_type::ip: return L"IP";
        case bypass_rule_type::dns_only: return L"DNS Only";
        default: return L"CIDR";
    }
}

std::wstring remove_white_space(std::wstring_view text) {
    std::wstring kept(text);
    std::erase_if(kept, is_white_space);
    return kept;
}

bypass_rule_type bypass_rule_value_type(std::wstring_view entered) {
    return bypass_rule_guess_type(common::to_utf8(remove_white_space(entered)));
}
