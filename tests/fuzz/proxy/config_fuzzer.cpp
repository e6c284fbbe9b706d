// A whole configuration, its URIs included.
#include "proxy/config/configuration.h"
#include "proxy/redirect/filter.h"
#include "tests/fuzz/proxy/entry.h"

using namespace drovel;

void fuzz(std::string_view input) {
    const auto configuration = parse_config(std::string(input));
    if (!configuration) return;
    build_filter(configuration->services);
    for (service& service : configuration->services) {
        const acl_match match =
            match_service_acl(service, "www.example", service.local_host->addresses, Transport::tcp);
        require(match.remotes.empty() || !match.remotes[0].endpoint.addresses.empty());
    }
}
