// Single registry values, named by root, key path and value name.
#pragma once

#include <optional>
#include <string>

#include "common/win32.h"

namespace common {

// Nothing when the value is missing or of another type.
std::optional<std::wstring> read_registry_string(HKEY root, const wchar_t* path, const wchar_t* name);
std::optional<DWORD> read_registry_dword(HKEY root, const wchar_t* path, const wchar_t* name);

// These create the key when it is missing and return a Windows error code.
LSTATUS write_registry_string(HKEY root, const wchar_t* path, const wchar_t* name, const std::wstring& value);
LSTATUS write_registry_dword(HKEY root, const wchar_t* path, const wchar_t* name, DWORD value);

}  // namespace common
