// The parts of a URI, as the event library's lenient parser finds them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace drovel {

struct Uri {
    std::string scheme;
    std::optional<std::string> user_information;  // as written
    std::string host;
    std::optional<uint16_t> port;
    std::string path;
    std::optional<std::string> query;
};

std::optional<Uri> parse_uri(std::string_view text);

// Decoded values by their names in lower case. Of a repeated name the first counts.
using QueryOptions = std::map<std::string, std::string, std::less<>>;

std::optional<QueryOptions> parse_query(const std::string& query);

}  // namespace drovel
