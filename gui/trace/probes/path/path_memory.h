// Keeps, of all that the path tracer writes, what the live diagnosis needs.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>

namespace trace {

struct path_memory {
    std::deque<std::string> path_lines;  // the last hundred
    std::map<int, std::string> hop_map;  // the routers of the last hop table that named any

    void note(std::string_view text);
};

}  // namespace trace
