#include "helper/engines/network/split_dns.h"

#include "common/handle.h"
#include "common/text.h"
#include "common/utf.h"
#include "helper/engines/network/dns_client.h"
#include "helper/service/library/log.h"

namespace lumrel {
namespace {

constexpr const wchar_t* kLocalRules = LR"(SYSTEM\CurrentControlSet\Services\Dnscache\Parameters\DnsPolicyConfig)";
constexpr const wchar_t* kPolicyRules = LR"(SOFTWARE\Policies\Microsoft\Windows NT\DNSClient\DnsPolicyConfig)";
constexpr size_t kNamesPerRule = 50;
constexpr DWORD kRuleVersion = 2;
constexpr DWORD kUseGenericServers = 8;

std::wstring key_name(split_dns_owner owner, size_t number) {
    return (owner == split_dns_owner::tun_mode ? L"LumrelTun-" : L"LumrelDns-") + std::to_wstring(number);
}

common::RegistryKey open_key(const wchar_t* path, REGSAM access) {
    common::RegistryKey key;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, access, key.put());
    return key;
}

common::RegistryKey create_key(HKEY parent, const std::wstring& name, DWORD options) {
    common::RegistryKey key;
    RegCreateKeyExW(parent, name.c_str(), 0, nullptr, options, KEY_WRITE, nullptr, key.put(), nullptr);
    return key;
}

bool set_text(HKEY key, const wchar_t* name, DWORD type, const std::string& text) {
    const std::wstring wide = common::to_wide(text);
    return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(wide.c_str()),
                          static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool set_number(HKEY key, const wchar_t* name, DWORD number) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number) ==
           ERROR_SUCCESS;
}

// Volatile, so that a power cut cannot leave the computer with a resolver that no longer exists.
bool write_rule(HKEY rules, const std::wstring& name, const split_dns_rule& rule) {
    const common::RegistryKey key = create_key(rules, name, REG_OPTION_VOLATILE);
    const std::string terminator(1, '\0');
    return key && set_text(key.get(), L"Name", REG_MULTI_SZ, common::join(rule.names, terminator) + terminator) &&
           set_text(key.get(), L"GenericDNSServers", REG_SZ, common::join(rule.servers, ";")) &&
           set_number(key.get(), L"ConfigOptions", kUseGenericServers) &&
           set_number(key.get(), L"Version", kRuleVersion);
}

void notify_dns_client() {
    if (!tell_dns_client()) {
        lumrel_log(kVerbose, "Could not tell the DNS client about the split DNS rules: %lu", GetLastError());
    }
    flush_dns_cache();
}

}  // namespace

std::vector<split_dns_rule> dns_only_rules(const config_contents& config,
                                           const std::vector<std::string>& local_servers) {
    std::vector<split_dns_rule> rules;
    for (const BypassRule& bypass : config.bypass_rules) {
        if (bypass.type != bypass_rule_type::dns_only) continue;
        if (local_servers.empty()) {
            lumrel_log(kOrdinary, "The local network has no DNS server for the DNS-only bypass rules");
            break;
        }
        if (rules.empty() || rules.back().names.size() >= kNamesPerRule) rules.push_back({.servers = local_servers});
        rules.back().names.push_back(bypass.value);
        rules.back().names.push_back("." + bypass.value);
    }
    return rules;
}

bool set_split_dns(split_dns_owner owner, std::span<const split_dns_rule> rules) {
    remove_split_dns(owner);
    if (rules.empty()) return true;
    if (open_key(kPolicyRules, KEY_READ)) lumrel_log(kOrdinary, "A group policy overrides the split DNS rules");

    const common::RegistryKey parent = create_key(HKEY_LOCAL_MACHINE, kLocalRules, REG_OPTION_NON_VOLATILE);
    bool written = static_cast<bool>(parent);
    for (size_t i = 0; written && i < rules.size(); ++i)
        written = write_rule(parent.get(), key_name(owner, i), rules[i]);
    if (!written) lumrel_log(kOrdinary, "Failed to write the split DNS rules");
    notify_dns_client();
    return written;
}

bool remove_split_dns(split_dns_owner owner) {
    const common::RegistryKey parent = open_key(kLocalRules, KEY_READ | KEY_WRITE);
    size_t removed = 0;
    while (parent && RegDeleteKeyW(parent.get(), key_name(owner, removed).c_str()) == ERROR_SUCCESS) ++removed;
    if (removed > 0) notify_dns_client();
    return removed > 0;
}

}  // namespace lumrel
