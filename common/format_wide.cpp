#include "common/format_wide.h"

#include <cstdio>

namespace common {

// MinGW's own swprintf reads %s as narrow, so this goes to the Microsoft runtime's functions.
std::wstring vformat_wide(const wchar_t* pattern, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    const int length = _vscwprintf(pattern, copy);
    va_end(copy);
    if (length < 0) return {};

    std::wstring text(length, L'\0');
    _vsnwprintf(text.data(), text.size() + 1, pattern, arguments);
    return text;
}

}  // namespace common
