// The OpenVPN options that a connection file may use. None runs a program, loads code, or names a file of its own.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace lumrel {

// The options whose first argument is a file: here, one of the configuration's secrets.
bool is_openvpn_file_option(std::string_view name);

// The options that may be a block, such as <ca> ... </ca>.
bool is_openvpn_block_option(std::string_view name);

// `words` is the option's name and its arguments.
bool is_allowed_openvpn_option(std::span<const std::string> words);

}  // namespace lumrel
