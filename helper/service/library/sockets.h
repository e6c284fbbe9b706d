// Blocking TCP with time limits.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "common/socket.h"
#include "helper/service/library/config_contents.h"

namespace lumrel {

// Keeps Winsock started for the rest of the process.
void start_winsock();

using address_list = common::Owner<ADDRINFOW*, FreeAddrInfoW>;

// For a stream socket, in the resolver's order; empty on failure.
address_list resolve_host(std::string_view host, uint16_t port, int family = AF_UNSPEC);
SOCKADDR_INET socket_address_of(const ADDRINFOW& result);

bool set_blocking(SOCKET socket, bool blocking);

// Connects a non-blocking socket.
bool connect_within(SOCKET socket, const SOCKADDR_INET& address, std::chrono::milliseconds limit,
                    const config_contents* config = nullptr);

// Tries each address for `limit`, or until the configuration, if there is one, is cancelled. Empty on failure.
common::Socket tcp_connect_timeout(const config_contents* config, const std::string& host, uint16_t port,
                                   std::chrono::milliseconds limit);

// Whether every byte was sent.
bool send_all(SOCKET socket, std::string_view bytes);

bool wait_readable(SOCKET socket, std::chrono::milliseconds limit);

// Up to `size` bytes, until the peer closes or is silent for a second; nothing when none came.
std::optional<std::string> recv_with_timeout(SOCKET socket, size_t size);

// "?" when there is no address or it has no text.
std::string address_to_text(const sockaddr* address);

// Sends the socket's traffic through that interface. On failure WSAGetLastError tells why.
bool bind_to_interface(SOCKET socket, int family, DWORD interface_index);

// Why TCP or UDP sockets cannot be bound to the interface; nothing when both can.
std::optional<std::string> check_interface_binding(DWORD interface_index, int family);

}  // namespace lumrel
