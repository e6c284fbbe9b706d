// drovel's configuration: blocks of services and tables, read once at start-up.
#pragma once

#include "proxy/config/service.h"

namespace drovel {

// The source addresses of the resolver's queries.
struct DnsBinding {
    std::optional<IpAddress> dns_bind4;
    std::optional<IpAddress> dns_bind6;
};

struct Configuration {
    std::string text;  // the tables point into it
    DataTables tables;
    std::list<service> services;
    DnsBinding dns_binding;
};

// Null after the first error, which is logged.
std::unique_ptr<Configuration> parse_config(std::string text);

}  // namespace drovel
