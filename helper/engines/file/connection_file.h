// The one reader of connection files (docs/connection-file.md), for every kind.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "helper/service/library/config_contents.h"

namespace lumrel {

// A line that is neither a directive nor a comment: trimmed, not empty, and a view of the file's text.
struct property_line {
    int number;
    std::string_view text;
};

using property_lines = std::span<const property_line>;

// Hands out the bytes of one of the configuration's secrets, or gives up.
using secret_reader = std::function<std::string(const std::string& file_name)>;

// Applies the directives to `config` and returns the other lines. Gives up on a file that must be refused.
std::vector<property_line> read_connection_file(config_contents& config, std::string_view text);

// When `read` gives up, the error learns the number of the line.
void for_each_line(property_lines lines, const std::function<void(std::string_view)>& read);

// Takes note of a "dhcp-option DNS" or "dhcp-option DOMAIN"; other keys change nothing.
bool apply_config_option(std::string_view key, std::string_view value, config_contents& config);

}  // namespace lumrel
