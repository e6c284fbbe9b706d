// Reads a connection's Xray configuration, and refuses one that would reach into this computer.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "helper/engines/file/connection_file.h"

namespace lumrel {

struct xray_outbound {
    std::string tag;
    std::vector<host_port> servers;  // not empty
};

struct xray_document {
    std::string json;                      // checked; every outbound is an object and has a tag
    std::vector<xray_outbound> outbounds;  // those that lead to a server; not empty
};

// Also notes the servers in `config`. May give up.
xray_document read_xray_document(config_contents& config, property_lines lines);

// Empty unless `object` is an object whose member `name` is a string.
std::string text_member(const nlohmann::json& object, const char* name);

// The elements of that member; none unless it is an array.
std::vector<const nlohmann::json*> array_member(const nlohmann::json& object, const char* name);

}  // namespace lumrel
