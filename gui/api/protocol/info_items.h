// Reads the properties, rules and secrets of an INFO reply. Faults are rejected as reply_reading.h describes.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "gui/settings/model/property.h"
#include "gui/settings/model/secret.h"

std::shared_ptr<Property> parse_property(const nlohmann::json& object);

// Whether any line that the property puts into a configuration file is the directive for TUN mode. That is the
// user's choice, which the API must not make.
bool sets_tun_proxy(const Property& property);

// Its callers word its faults differently, so this one rejects nothing.
struct ParsedSecret {
    std::shared_ptr<Secret> secret;
    std::string file_name;  // set without a secret when only the decoding failed
};

ParsedSecret parse_secret(const nlohmann::json& object);
