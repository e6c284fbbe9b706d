// The wide formats for the builds that run portable code under sanitizers and fuzzers.
#include "common/format_wide.h"

#include <cerrno>
#include <cwchar>

namespace common {
namespace {

// glibc reads a bare %s or %c as narrow and %S or %C as wide: the other way round.
std::wstring to_glibc_format(std::wstring pattern) {
    for (size_t at = pattern.find(L'%'); at != std::wstring::npos; at = pattern.find(L'%', at + 1)) {
        at = pattern.find_first_not_of(L"-+ #0123456789.*", at + 1);
        if (at == std::wstring::npos) break;
        wchar_t& type = pattern[at];
        if (type == L's' || type == L'c' || type == L'S' || type == L'C') type ^= L'a' ^ L'A';
    }
    return pattern;
}

}  // namespace

std::wstring vformat_wide(const wchar_t* pattern, va_list arguments) {
    constexpr size_t kLongestText = 1 << 24;
    const std::wstring format = to_glibc_format(pattern);
    for (std::wstring text(256, L'\0'); text.size() <= kLongestText; text.resize(text.size() * 4)) {
        va_list copy;
        va_copy(copy, arguments);
        errno = 0;
        const int length = std::vswprintf(text.data(), text.size(), format.c_str(), copy);
        va_end(copy);
        if (length >= 0) return text.substr(0, length);
        if (errno == EILSEQ || errno == EINVAL) break;
    }
    return {};
}

}  // namespace common
