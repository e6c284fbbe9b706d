#include "tools/tunshim/network_profiles.h"

#include "common/handle.h"
#include "common/registry.h"

namespace tunshim {
namespace {

constexpr wchar_t kProfilesKey[] = LR"(SOFTWARE\Microsoft\Windows NT\CurrentVersion\NetworkList\Profiles)";
constexpr DWORD kKeyNameCapacity = 256;

}  // namespace

bool remove_network_profile(std::wstring_view description) {
    common::RegistryKey profiles;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProfilesKey, 0, KEY_ENUMERATE_SUB_KEYS, profiles.put()) != ERROR_SUCCESS) {
        return false;
    }
    wchar_t name[kKeyNameCapacity];
    for (DWORD index = 0; RegEnumKeyW(profiles.get(), index, name, kKeyNameCapacity) == ERROR_SUCCESS; ++index) {
        if (common::read_registry_string(profiles.get(), name, L"Description") == description &&
            RegDeleteKeyW(profiles.get(), name) == ERROR_SUCCESS) {
            return true;
        }
    }
    return false;
}

}  // namespace tunshim
