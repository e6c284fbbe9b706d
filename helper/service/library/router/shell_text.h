// Writes values into commands for a router's shell so that they arrive byte for byte and run nothing.
//
// The commands pass through a terminal with line editing, so they hold only printable ASCII and stay short.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumrel {

// One word of a command. Line feeds at the very end of the text are lost.
std::string shell_word(std::string_view text);

// The commands that make a file with these contents.
std::vector<std::string> upload_commands(std::string_view contents, std::string_view path);

}  // namespace lumrel
