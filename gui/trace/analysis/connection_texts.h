// What the analysis asks about one of an app's connections, and the words in which it describes one.
#pragma once

#include <string>

#include "gui/trace/analysis/trace_part.h"

namespace trace {

// Xray or drovel carries the part's connection.
bool is_proxy_engine_type(const trace_part& part);

bool udp_not_carried(const app_connection& connection);
bool is_dns_port(const app_connection& connection);
bool is_new_with_vpn(const app_connection& connection);
bool is_failed(const app_connection& connection);
bool is_stalled(const app_connection& connection);
bool is_direct_by_rules(const app_connection& connection);

// Outside the VPN, with no harmless reason for it.
bool is_plain_outside(const app_connection& connection);
bool bypasses_system_proxy(const trace_part& part, const app_connection& connection);
bool is_troubled(const trace_part& part, const app_connection& connection);

// For example "192.0.2.1 port 443 (tcp)".
std::string destination_text(const app_connection& connection);
std::string route_text(const trace_part& part, const app_connection& connection);
std::string connection_state_text(const app_connection& connection);

// In seconds, minutes or hours.
std::string duration_text(int seconds);
std::string silence_duration_text(const xray_silence& silence);

}  // namespace trace
