// printf-style formatting with Windows' wide conventions: %s takes wide text and %S narrow text.
#pragma once

#include <cstdarg>
#include <string>

namespace common {

// A malformed format gives an empty string.
std::wstring format_wide(const wchar_t* pattern, ...);
std::wstring vformat_wide(const wchar_t* pattern, va_list arguments);

}  // namespace common
