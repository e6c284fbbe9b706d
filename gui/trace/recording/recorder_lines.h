// What a run of the recorder hands to the session each time it is asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace trace {

struct recorder_lines {
    bool state_updated = false;      // `lines` begins with a new five-second state
    uint32_t run = 0;                // flow ids start anew in every run
    std::vector<std::string> lines;  // that state's "C" lines (see flow_lines.h), then "E\t<id>" for ended flows
};

}  // namespace trace
