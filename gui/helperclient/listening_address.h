// The local proxy listeners of a running connection, as the helper service lists them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ListeningAddress {
    bool is_http = false;  // otherwise SOCKS
    std::string host;
    uint16_t port = 0;

    bool operator==(const ListeningAddress&) const = default;
};

// Reads {"socks": [{"host": "127.0.0.1", "port": 16005}], "http": [...]}. A fault is logged and gives nothing.
std::optional<std::vector<ListeningAddress>> parse_listening_addresses(std::string_view json);
