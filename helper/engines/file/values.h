// The kinds of value that the lines of a connection file hold.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/ip_address.h"
#include "helper/service/library/config_contents.h"

namespace lumrel {

struct word_and_rest {
    std::string_view word;
    std::string_view rest;  // trimmed
};

word_and_rest split_first_word(std::string_view text);

// A host name or an address literal.
bool is_host(std::string_view text);

// "HOST:PORT". An IPv6 host may stand in brackets, which are dropped.
std::optional<host_port> parse_host_port(std::string_view text);

// With brackets round an IPv6 host.
std::string host_port_text(std::string_view host, uint16_t port);

bool has_control_character(std::string_view text);

// False when the file says that the local network lacks the address's family.
bool can_reach_family(const config_contents& config, const common::IpAddress& address);

// Gives up unless a secret directive has declared the file.
void require_secret(const config_contents& config, const std::string& file_name);

}  // namespace lumrel
