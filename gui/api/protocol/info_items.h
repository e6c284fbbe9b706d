// Reads the properties, rules and secrets of an INFO reply. Faults are rejected as reply_reading.h describes.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <string>
#include <utility>

#include "gui/settings/model/property.h"
#include "gui/settings/model/regex_match.h"
#include "gui/settings/model/secret.h"

// Its rule's checks are paid from the budget of the reply's matching work. Once that is spent it throws
// RuleChecksTooCostly, and MatchingCancelled once the reading was cancelled, with a rule or without: either ends the
// whole reply.
std::shared_ptr<Property> parse_property(const nlohmann::json& object, MatchBudget& budget);

struct RuleChecksTooCostly : std::runtime_error {
    RuleChecksTooCostly(std::string key, bool ceiling)
        : std::runtime_error("The rules of the reply take too much matching work"),
          property_key(std::move(key)),
          at_ceiling(ceiling) {}
    std::string property_key;  // of the property whose rule found the budget spent
    bool at_ceiling;           // the budget's ceiling of processor time, rather than its count
};

// Whether any line that the property puts into a configuration file is the directive for TUN mode. That is the
// user's choice, which the API must not make.
bool sets_tun_proxy(const Property& property);

// Its callers word its faults differently, so this one rejects nothing.
struct ParsedSecret {
    std::shared_ptr<Secret> secret;
    std::string file_name;  // set without a secret when only the decoding failed
};

ParsedSecret parse_secret(const nlohmann::json& object);
