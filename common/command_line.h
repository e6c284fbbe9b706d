// Builds Windows command lines that the child splits back into the same arguments.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace common {

std::wstring quote_argument(std::wstring_view argument);

// The arguments, the program first, each quoted and joined with blanks.
std::wstring build_command_line(std::span<const std::wstring> arguments);

}  // namespace common
