// The configurations that clients have added, each under a unique name, in the order they came.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "helper/service/library/config.h"

namespace lumrel {

// Shared, so that a cancel can hold a record while another thread removes it.
using config_ptr = std::shared_ptr<lumrel_config>;

// Reads the file with the caller's rights and has the kind parse it; null on failure.
config_ptr lumrel_add_config(const std::string& path, ConnectionKind kind, const user_rights& caller);

// Does not stop the engine.
bool lumrel_remove_config(std::string_view name);

// The last step of a kind's parse_config: checks the name and retires an older configuration that has it.
bool config_claim_name(lumrel_config& config);

config_ptr config_lookup(std::string_view name);
std::vector<config_ptr> all_configs();

size_t running_config_count();
size_t running_tun_config_count();

// For a kind that must give a configuration up: reverts its DNS and stops it.
bool config_emergency_exit(const std::string& name);

// Stops and removes every configuration, the newest first.
void stop_all_configs();

}  // namespace lumrel
