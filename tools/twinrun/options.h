// twinrun's command line.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/ip_address.h"

namespace twinrun {

struct Endpoint {
    common::IpAddress address;
    uint32_t zone = 0;  // of a link-local IPv6 address
    uint16_t port = 0;
};

// A program and its arguments.
using Command = std::vector<std::wstring>;

struct Options {
    std::optional<Endpoint> wait_endpoint;
    std::optional<std::wstring> child2_log;
    Command first;
    Command second;
};

// The options, or the text that says what is wrong with the arguments.
std::variant<Options, std::string> parse_options(const std::vector<std::wstring>& arguments);

}  // namespace twinrun
