// Reads a connection's OpenVPN options, and refuses all that the allow-list does not know.
#pragma once

#include <string>
#include <vector>

#include "helper/engines/file/connection_file.h"

namespace lumrel {

struct openvpn_option {
    enum class form { line, block, connection_start, connection_end };

    form shape = form::line;
    std::vector<std::string> words;  // the name and, of a line, the arguments
    std::string contents;            // of a block
};

// Also notes the servers, the DNS options and the flags in `config`. May give up.
std::vector<openvpn_option> read_openvpn_options(config_contents& config, property_lines lines);

}  // namespace lumrel
