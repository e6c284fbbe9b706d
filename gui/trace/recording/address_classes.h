// Sorts the addresses of sockets by where they lead. An IPv4 address mapped into IPv6 counts as IPv4.
#pragma once

#include <string_view>

namespace trace {

std::string_view strip_v4_mapped(std::string_view address);

// Empty, "0.0.0.0" or "::".
bool is_unspecified_address(std::string_view address);

bool is_loopback(std::string_view address);
bool is_private_address(std::string_view address);

// Unspecified, broadcast, multicast or link-local: no destination worth tracing.
bool is_special_address(std::string_view address);

}  // namespace trace
