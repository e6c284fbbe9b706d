// A name server of a service: "dns:<yes|no>:<endpoint>", "doh:<template>:<yes|no>:<endpoint>" or "system:<yes|no>".
#pragma once

#include "proxy/config/endpoint.h"

namespace drovel {

enum class DnsHostType { dns, doh, system };

struct dns_host {
    DnsHostType type = DnsHostType::dns;
    std::string doh_template;
    drovel::endpoint endpoint;          // empty for the system's servers
    bool out_direct_preferred = false;  // for the queries that go directly rather than through the VPN
};

std::optional<dns_host> parse_dns_host(std::string_view value);

}  // namespace drovel
