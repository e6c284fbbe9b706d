#include "common/registry.h"

namespace common {

std::optional<std::wstring> read_registry_string(HKEY root, const wchar_t* path, const wchar_t* name) {
    std::wstring value(MAX_PATH, L'\0');
    for (;;) {
        auto size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        const LSTATUS status = RegGetValueW(root, path, name, RRF_RT_REG_SZ, nullptr, value.data(), &size);
        if (status == ERROR_SUCCESS) return std::wstring(value.c_str());
        if (status != ERROR_MORE_DATA) return std::nullopt;
        value.assign(size / sizeof(wchar_t) + 1, L'\0');
    }
}

std::optional<DWORD> read_registry_dword(HKEY root, const wchar_t* path, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(root, path, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) return std::nullopt;
    return value;
}

LSTATUS write_registry_string(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& value) {
    const auto size = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetKeyValueW(root, path, name, REG_SZ, value.c_str(), size);
}

LSTATUS write_registry_dword(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value) {
    return RegSetKeyValueW(root, path, name, REG_DWORD, &value, sizeof value);
}

}  // namespace common
