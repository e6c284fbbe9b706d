// Describes those outbounds of an Xray configuration that lead to a VPN server. Invalid JSON has none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trace {

// Their servers, as host:port items separated by commas.
std::string xray_endpoints(std::string_view configuration);

// One text for each: tag, protocol, transport and, last, the server.
std::vector<std::string> xray_outbound_texts(std::string_view configuration);

// Finds the outbound's server among such texts, joined by semicolons. Empty when it names none.
std::string host_in_outbound_texts(std::string_view texts, const std::string& tag);

}  // namespace trace
