// The library's paths: UTF-8 with forward slashes, converted at the boundary to Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumrel {

// Nothing for text that is not valid UTF-8 or holds a zero byte.
std::optional<std::wstring> utf8_to_wide(std::string_view text);

// With backslashes.
std::wstring windows_path(std::string_view path);

// The full path without a closing separator; nothing for an empty or over-long one. Does not touch the disk.
std::optional<std::string> path_full(std::string_view path);

// The same, of a file or folder that exists.
std::optional<std::string> path_resolve(std::string_view path);

std::string path_basename(std::string_view path);
std::string path_dirname(std::string_view path);

// Whatever the letters' case and the kind of slash.
bool paths_equal(std::string_view left, std::string_view right);

// The folder of the service's own program; empty when Windows does not tell it.
const std::string& service_folder();

// Directly in `folder`, which is not empty.
bool lies_in_folder(std::string_view path, std::string_view folder);

// The system's temporary folder for the service.
std::optional<std::string> get_temp_path();

}  // namespace lumrel
