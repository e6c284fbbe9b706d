// Reads a connection's state and configuration into the texts of a connection_snapshot.
#pragma once

#include "gui/settings/model/connection_type.h"
#include "gui/settings/model/property.h"

namespace trace {

std::string state_name(ConnectionState state);
std::string type_name(ConnectionType type);

// Line breaks become blanks, so that a text from the API server cannot forge lines of the trace.
std::string one_line(std::string text);

// Keeps those items of a comma-separated list that have the form host:port.
std::string filter_endpoints(std::string_view text);

// The servers that the configuration names, as such a list.
std::string configured_endpoints(ConnectionType type, const PropertyList& properties);

// How the server is reached, for example "openvpn tcp" or "proxy: vless ws+tls mux example.com:443".
std::string transport_text(ConnectionType type, const PropertyList& properties);

}  // namespace trace
