// Blocking probes that open one TCP connection. Each gives up with "-" within 100 ms of `stop` being raised.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "gui/trace/probes/socket_address.h"

namespace trace {

// The handshake's time, "rst" when the far side refuses, else "-". The interface index 0 leaves the way to Windows.
std::string tcp_connect_probe(socket_address address, uint16_t port, const std::optional<socket_address>& source,
                              uint32_t interface_index, const std::atomic<bool>& stop);

// Has the SOCKS5 proxy connect to the target and watches for 8 s: "data:" or "closed:" with the time when the
// target sends or closes, "open" when it does neither, and "-" when the probe does not get that far.
std::string socks_connect_probe(const std::string& proxy_host, uint16_t proxy_port, const std::string& target_host,
                                uint16_t target_port, const std::atomic<bool>& stop);

}  // namespace trace
