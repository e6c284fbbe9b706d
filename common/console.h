// A console program's lines, written as UTF-8 and at once, since a parent usually reads them through a pipe.
#pragma once

#include <cstdio>
#include <string_view>

namespace common {

inline void print_line(std::string_view text, std::FILE* stream = stdout) {
    std::fprintf(stream, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stream);
}

}  // namespace common
