// Tells from an engine's configuration by which IP versions it reaches its remote end.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "gui/settings/model/connection_type.h"
#include "gui/settings/model/property.h"

struct AddressFamilies {
    bool ipv4 = false;
    bool ipv6 = false;

    bool operator==(const AddressFamilies&) const = default;
};

// `connection_name` is for the log line about a blob that cannot be parsed.
AddressFamilies address_families_of(ConnectionType type, const PropertyList& properties,
                                    const std::wstring& connection_name);

// Marks the family of every text that stands under `key`, at any depth. A host name counts as IPv4.
void collect_address_families(const nlohmann::json& value, std::string_view key, AddressFamilies& families);
