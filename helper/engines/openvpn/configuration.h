// Writes the file that OpenVPN starts on.
#pragma once

#include <span>
#include <string>

#include "helper/engines/openvpn/options.h"

namespace lumrel {

// The options are spelt anew, in a form that can be read in only one way, and the secrets become blocks:
// OpenVPN sees nothing that was not checked, and opens no other file. May give up.
std::string openvpn_configuration(const config_contents& config, std::span<const openvpn_option> options,
                                  const secret_reader& read_secret);

// In double quotes, as both the configuration and the management interface read them.
std::string openvpn_quoted(std::string_view word);

}  // namespace lumrel
