// Finds the name of a destination in a client's first bytes: the TLS server name, or the HTTP Host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace drovel {

bool is_sniffable_port(uint16_t port);

// Nothing while more bytes are needed; an empty name when there is none to find.
std::optional<std::string> sniff_destination_host(std::string_view bytes, uint16_t port);

}  // namespace drovel
