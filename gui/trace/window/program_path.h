// Makes sense of a typed path of a program or a folder.
#pragma once

#include <string>
#include <string_view>

// Without blanks, tabs and double quotes at its ends.
std::wstring trim_path_text(std::wstring_view text);

// In whatever letter case, and behind at least one other character.
bool has_extension(std::wstring_view path, std::wstring_view extension);
inline bool is_exe_path(std::wstring_view path) {
    return has_extension(path, L".exe");
}

// Whether looking at what the text names goes over the network, and so may take long.
bool names_network_path(std::wstring_view text);

// The full path, with environment variables expanded; empty unless it is an existing folder or program.
std::wstring normalize_program_path(std::wstring_view text);
