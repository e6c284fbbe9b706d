// printf-style formatting into a string.
#pragma once

#include <cstdarg>
#include <string>

// Has the compiler check a function's format. MinGW must be told that it is a C99 format, not Microsoft's.
#ifdef __clang__
#define VELQUIN_PRINTF(pattern, first) __attribute__((format(printf, pattern, first)))
#else
#define VELQUIN_PRINTF(pattern, first) __attribute__((format(gnu_printf, pattern, first)))
#endif

namespace common {

// C99 formats (%zu, %lld), the same in every build.
VELQUIN_PRINTF(1, 2) std::string format(const char* pattern, ...);
std::string vformat(const char* pattern, va_list arguments);

}  // namespace common
