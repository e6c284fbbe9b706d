// The headers of a request or a response.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/text.h"

// Names keep their letter case, and go out in the map's order.
using HTTPHeaders = std::map<std::string, std::string>;

// The first header of that name, in any letter case.
inline std::optional<std::string_view> find_header(const HTTPHeaders& headers, std::string_view wanted) {
    for (const auto& [name, value] : headers) {
        if (common::equals_ignoring_case(name, wanted)) return value;
    }
    return std::nullopt;
}
