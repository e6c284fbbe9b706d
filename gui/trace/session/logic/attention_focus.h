// The attention focus: the path of a program, the path of a folder of programs, or empty for all programs.
#pragma once

#include <string>
#include <string_view>

namespace trace {

bool in_attention_focus(std::string_view program, std::string_view focus);

std::string attention_focus_note(const std::string& focus);

}  // namespace trace
