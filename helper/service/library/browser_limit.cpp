#include "helper/service/library/browser_limit.h"

#include "common/handle.h"
#include "common/registry.h"
#include "common/text.h"
#include "common/utf.h"
#include "helper/service/library/log.h"

namespace lumrel {
namespace {

constexpr wchar_t kPolicyName[] = L"MaxConnectionsPerProxy";
constexpr DWORD kRaisedLimit = 99;

// One text for each browser whose policy is overridden: its earlier number, or empty when it had none.
constexpr wchar_t kRecordKey[] = LR"(Software\LumrelHelperBrowserLimits)";

struct browser {
    const char* vendor;
    const char* name;

    std::wstring vendor_key() const { return LR"(Software\Policies\)" + common::to_wide(vendor); }
    std::wstring policy_key() const { return vendor_key() + L'\\' + record_name(); }
    std::wstring record_name() const { return common::to_wide(name); }
};

constexpr browser kBrowsers[] = {{"Google", "Chrome"}, {"BraveSoftware", "Brave"}, {"Microsoft", "Edge"}};

bool create_key(const std::wstring& path, const char* what) {
    common::RegistryKey key;
    const LSTATUS status =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr);
    if (status != ERROR_SUCCESS) lumrel_log(kOrdinary, "Could not create %s key: %ld", what, status);
    return status == ERROR_SUCCESS;
}

std::optional<DWORD> read_policy(const browser& target) {
    return common::read_registry_dword(HKEY_LOCAL_MACHINE, target.policy_key().c_str(), kPolicyName);
}

LSTATUS write_policy(const browser& target, std::optional<DWORD> limit) {
    const std::wstring key = target.policy_key();
    return limit ? common::write_registry_dword(HKEY_LOCAL_MACHINE, key.c_str(), kPolicyName, *limit)
                 : RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), kPolicyName);
}

std::optional<std::wstring> read_record(const browser& target) {
    return common::read_registry_string(HKEY_LOCAL_MACHINE, kRecordKey, target.record_name().c_str());
}

bool record_earlier_policy(const browser& target) {
    const std::optional<DWORD> earlier = read_policy(target);
    if (earlier == kRaisedLimit && read_record(target)) return true;  // still overridden from before

    // A value of another type could not be put back.
    const bool has_value = RegGetValueW(HKEY_LOCAL_MACHINE, target.policy_key().c_str(), kPolicyName, RRF_RT_ANY,
                                        nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    if (has_value && !earlier) return false;
    return common::write_registry_string(HKEY_LOCAL_MACHINE, kRecordKey, target.record_name().c_str(),
                                         earlier ? std::to_wstring(*earlier) : L"") == ERROR_SUCCESS;
}

// False when the record is still needed.
bool restore_policy(const browser& target) {
    const std::optional<std::wstring> record = read_record(target);
    // Another number is an administrator's, set in the meantime.
    if (record && read_policy(target) == kRaisedLimit) {
        if (write_policy(target, common::parse_integer<DWORD>(common::to_utf8(*record))) != ERROR_SUCCESS) {
            lumrel_log(kOrdinary, "Failed to reset %s per proxy settings", target.name);
            return false;
        }
        lumrel_log(kOrdinary, "Removed %s per proxy settings", target.name);
    }
    return true;
}

}  // namespace

void set_browser_proxy_connection_limit() {
    for (const browser& target : kBrowsers) {
        if (!create_key(target.vendor_key(), target.vendor) || !create_key(target.policy_key(), target.name)) continue;
        if (record_earlier_policy(target) && write_policy(target, kRaisedLimit) == ERROR_SUCCESS) {
            lumrel_log(kOrdinary, "Overrode %s max connections per proxy for performance", target.name);
        } else {
            lumrel_log(kOrdinary, "Could not override max connection for %s", target.name);
        }
    }
}

void reset_browser_proxy_connection_limit() {
    bool all_restored = true;
    for (const browser& target : kBrowsers) all_restored &= restore_policy(target);
    if (all_restored) RegDeleteKeyW(HKEY_LOCAL_MACHINE, kRecordKey);
}

}  // namespace lumrel
