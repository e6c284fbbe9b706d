#include "common/boot_mark.h"

#include "common/handle.h"

namespace common {
namespace {

// Volatile: Windows keeps it in memory only, and it is gone after a full shutdown or a restart.
constexpr wchar_t kBootKey[] = LR"(SOFTWARE\LumrelHelperBoot)";

}  // namespace

std::string this_boot_mark() {
    RegistryKey key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kBootKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_QUERY_VALUE, nullptr,
                        key.put(), nullptr) != ERROR_SUCCESS) {
        return "";
    }
    // Nothing writes to the key, so the time it was made at stays its mark.
    FILETIME made{};
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, &made) != ERROR_SUCCESS) {
        return "";
    }
    return std::to_string((static_cast<uint64_t>(made.dwHighDateTime) << 32) | made.dwLowDateTime);
}

}  // namespace common
