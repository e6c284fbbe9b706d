// The dialogue with OpenVPN's management interface, on this computer or on a router.
//
// Each step works on the configuration's `management_socket` and keeps no other state. Whatever step is running
// answers every question that OpenVPN asks, so the steps differ only in what they wait for. A step that fails
// leaves its reason in `failure_text`; all of them end on a cancel.
#pragma once

#include <optional>

#include "helper/service/library/config.h"

namespace lumrel {

// Gives `management_password`, for an interface that has one.
bool openvpn_log_in(lumrel_config& config);

// Lets an OpenVPN that was started with --management-hold go.
bool openvpn_release_hold(lumrel_config& config);

// Until the credentials, or the proxy, have been asked for and given, or OpenVPN has gone on without.
bool openvpn_send_auth(lumrel_config& config);
bool openvpn_answer_proxy(lumrel_config& config);

// Until OpenVPN on a router has named its device: fills `tunnel_interface`.
bool openvpn_read_ifconfig(lumrel_config& config);

// Until the tunnel is up: fills `endpoint`.
bool openvpn_wait_connected(lumrel_config& config);

// Has OpenVPN report its counters each second.
bool openvpn_request_bytecount(lumrel_config& config);

// Takes the reports that have come into `bytes_in` and `bytes_out`, without waiting.
bool openvpn_get_transferred(lumrel_config& config);

std::optional<DWORD> openvpn_query_pid(lumrel_config& config);
bool openvpn_request_exit(lumrel_config& config);

}  // namespace lumrel
