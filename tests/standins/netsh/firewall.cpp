// Refuses what Microsoft documents netsh to refuse: a keyword it does not know, a missing name, direction or action,
// a value outside a keyword's choices, and ports without TCP or UDP. Matches, as netsh does, every rule of a name.
// Like netsh, it fails every command while the firewall's service does not run, with the exit code that it also gives
// when no rule matches.
#include "tests/standins/netsh/firewall.h"

#include "common/win32.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/handle.h"
#include "common/text.h"
#include "common/utf.h"

namespace {

constexpr const wchar_t* kRules =
    LR"(SYSTEM\CurrentControlSet\Services\SharedAccess\Parameters\FirewallPolicy\FirewallRules)";
constexpr const char* kNoMatch = "\nNo rules match the specified criteria.\n";
constexpr const char* kNoService =
    "An error occurred while attempting to contact the Windows Defender Firewall service. Make sure that the service "
    "is running and try your request again.\n";

using words_by_key = std::map<std::string, std::string>;

std::string lower(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<words_by_key> read_words(std::span<wchar_t* const> words) {
    words_by_key read;
    for (wchar_t* const word : words) {
        const std::string text = common::to_utf8(word);
        const size_t equals = text.find('=');
        if (equals == std::string::npos || equals == 0) return std::nullopt;
        read[lower(text.substr(0, equals))] = text.substr(equals + 1);
    }
    return read;
}

bool is_port_list(const std::string& text) {
    if (lower(text) == "any") return true;
    return !text.empty() && text.find_first_not_of("0123456789,-") == std::string::npos && !text.starts_with(',') &&
           !text.ends_with(',');
}

bool is_one_of(const std::string& value, std::initializer_list<const char*> choices) {
    return std::ranges::any_of(choices, [&value](const char* choice) { return lower(value) == choice; });
}

bool is_full_path(const std::string& path) {
    return path.size() > 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\';
}

// "any", "localsubnet" and the like, or addresses, subnets and ranges, separated by commas.
bool is_address_list(const std::string& text) {
    return is_one_of(text, {"any", "localsubnet", "dns", "dhcp", "wins", "defaultgateway"}) ||
           (!text.empty() && text.find_first_not_of("0123456789abcdefABCDEF.:/-,") == std::string::npos);
}

const char* fault_of(const words_by_key& rule) {
    static const std::set<std::string> known = {
        "name",    "dir",      "action",    "program",    "service",  "description",   "enable", "profile",
        "localip", "remoteip", "localport", "remoteport", "protocol", "interfacetype", "edge",   "security"};
    for (const auto& [key, value] : rule) {
        if (!known.contains(key)) return "unknown keyword";
    }
    const auto value_of = [&rule](const char* key) { return rule.contains(key) ? rule.at(key) : std::string(); };
    if (value_of("name").empty() || lower(value_of("name")) == "all") return "a rule needs a name other than all";
    if (!is_one_of(value_of("dir"), {"in", "out"})) return "dir must be in or out";
    if (!is_one_of(value_of("action"), {"allow", "block", "bypass"})) return "action must be allow, block or bypass";
    if (rule.contains("enable") && !is_one_of(value_of("enable"), {"yes", "no"})) return "enable must be yes or no";
    if (rule.contains("program") && !is_full_path(value_of("program"))) return "program must be a full path";
    if (rule.contains("profile")) {
        for (const std::string_view profile : common::split(rule.at("profile"), ',')) {
            if (!is_one_of(std::string(profile), {"public", "private", "domain", "any"})) return "unknown profile";
        }
    }
    for (const char* key : {"localip", "remoteip"}) {
        if (rule.contains(key) && !is_address_list(value_of(key))) return "not an address list";
    }
    const bool has_ports = rule.contains("localport") || rule.contains("remoteport");
    if (has_ports && !is_one_of(value_of("protocol"), {"tcp", "udp"})) return "ports need protocol=tcp or udp";
    for (const char* key : {"localport", "remoteport"}) {
        if (rule.contains(key) && !is_port_list(value_of(key))) return "not a port list";
    }
    return nullptr;
}

std::string text_of(const words_by_key& rule) {
    std::vector<std::string> words;
    for (const auto& [key, value] : rule) words.push_back(key + "=" + value);
    return common::join(words, "|");
}

words_by_key rule_of(const std::string& text) {
    words_by_key rule;
    for (const std::string_view word : common::split(text, '|')) {
        const size_t equals = word.find('=');
        rule[std::string(word.substr(0, equals))] = std::string(word.substr(equals + 1));
    }
    return rule;
}

common::RegistryKey open_rules() {
    common::RegistryKey key;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRules, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, key.put(), nullptr);
    return key;
}

std::map<std::wstring, words_by_key> stored_rules(HKEY key) {
    std::map<std::wstring, words_by_key> rules;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD name_size = 256;
        std::wstring data(4096, L'\0');
        DWORD data_size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        if (RegEnumValueW(key, index, name, &name_size, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()),
                          &data_size) != ERROR_SUCCESS) {
            return rules;
        }
        data.resize(data_size / sizeof(wchar_t));
        while (!data.empty() && data.back() == L'\0') data.pop_back();
        rules[name] = rule_of(common::to_utf8(data));
    }
}

bool matches(const words_by_key& rule, const words_by_key& criteria) {
    return std::ranges::all_of(criteria, [&rule](const auto& criterion) {
        const auto& [key, value] = criterion;
        if (key == "name" && lower(value) == "all") return true;
        return rule.contains(key) && lower(rule.at(key)) == lower(value);
    });
}

int add_rule(HKEY key, const words_by_key& rule) {
    if (const char* fault = fault_of(rule)) {
        std::printf("A specified value is not valid: %s.\n", fault);
        return 1;
    }
    const std::wstring name =
        L"standin-" + std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(stored_rules(key).size());
    const std::wstring data = common::to_wide(text_of(rule));
    if (RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                       static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) != ERROR_SUCCESS) {
        return 1;
    }
    std::printf("Ok.\n\n");
    return 0;
}

int delete_or_show(HKEY key, const words_by_key& criteria, bool deletes) {
    if (!criteria.contains("name")) {
        std::printf("A specified value is not valid: a rule needs a name.\n");
        return 1;
    }
    int matched = 0;
    for (const auto& [name, rule] : stored_rules(key)) {
        if (!matches(rule, criteria)) continue;
        ++matched;
        if (deletes) {
            RegDeleteValueW(key, name.c_str());
        } else {
            std::printf("Rule Name: %s\n%s\n\n", rule.at("name").c_str(), text_of(rule).c_str());
        }
    }
    if (matched == 0) {
        std::printf("%s", kNoMatch);
        return 1;
    }
    if (deletes) std::printf("\nDeleted %d rule(s).\nOk.\n\n", matched);
    return 0;
}

bool firewall_service_runs() {
    const common::ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    const common::ServiceHandle service(OpenServiceW(manager.get(), L"MpsSvc", SERVICE_QUERY_STATUS));
    SERVICE_STATUS status{};
    return service && QueryServiceStatus(service.get(), &status) && status.dwCurrentState == SERVICE_RUNNING;
}

}  // namespace

int firewall_command(std::span<wchar_t* const> words) {
    if (!firewall_service_runs()) {
        std::printf("%s", kNoService);
        return 1;
    }
    if (words.size() < 2 || std::wstring_view(words[1]) != L"rule") return 1;
    const std::wstring_view verb = words[0];
    const auto given = read_words(words.subspan(2));
    const common::RegistryKey key = open_rules();
    if (!given || !key) return 1;
    if (verb == L"add") return add_rule(key.get(), *given);
    if (verb == L"delete") return delete_or_show(key.get(), *given, true);
    if (verb == L"show") return delete_or_show(key.get(), *given, false);
    return 1;
}
