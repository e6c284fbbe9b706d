// printf-style formatting with Windows' wide conventions: %s takes wide text and %S narrow text.
#pragma once

#include <cstdarg>
#include <string>

namespace common {

// A malformed format gives an empty string. Each build has its own vformat_wide, over its C library.
std::wstring vformat_wide(const wchar_t* pattern, va_list arguments);

inline std::wstring format_wide(const wchar_t* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    std::wstring text = vformat_wide(pattern, arguments);
    va_end(arguments);
    return text;
}

}  // namespace common
