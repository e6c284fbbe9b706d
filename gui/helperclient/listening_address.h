// The local proxy listeners of a running connection, as the helper service lists them.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "gui/settings/model/connection_control.h"

// Reads {"socks": [{"host": "127.0.0.1", "port": 16005}], "http": [...]}. A fault is logged and gives nothing.
std::optional<std::vector<ListeningAddress>> parse_listening_addresses(std::string_view json);
