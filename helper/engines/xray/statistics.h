// Reads the answer to Xray's statistics query.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lumrel {

struct traffic {
    uint64_t received = 0;
    uint64_t sent = 0;

    bool operator==(const traffic&) const = default;
};

using traffic_by_tag = std::map<std::string, traffic>;

// The outbounds' counters; nothing when the text is no such answer.
std::optional<traffic_by_tag> parse_xray_statistics(std::string_view text);

}  // namespace lumrel
