// haltmere's command line.
#pragma once

#include "killswitch/system.h"

namespace killswitch {

struct Options {
    std::string tunnel_pattern;  // lower case
    std::string uplink_name;     // as given; empty when no uplink is tracked
    std::vector<common::IpAddress> exception_addresses;
    std::string record_path;  // of the helper service's record of deleted routes; empty when none is kept

    // Without a tunnel to watch, the kill switch arms at once.
    bool is_immediate() const { return tunnel_pattern.empty(); }
};

// Also writes the start line, and a line for whatever is ignored.
Options read_options(const std::vector<std::string>& arguments, System& system);

}  // namespace killswitch
