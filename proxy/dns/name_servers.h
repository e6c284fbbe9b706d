// Which name server to ask: one of a service's, in turn, or one of the computer's.
#pragma once

#include "proxy/config/configuration.h"

namespace drovel {

// The event library's DNS base serves only to read the computer's name servers.
bool make_dns_base();
void free_dns_base();

// Name servers that cannot be reached from these addresses are passed over.
inline DnsBinding dns_binding;

// The computer's name servers, separated by commas; read anew when a second has passed.
const std::string& system_name_servers();

// A host of type system stands for one of the computer's servers. The results are copies, since those change.
std::optional<dns_host> next_dns_host(service& service);
std::optional<dns_host> next_dns_host_preferring(service& service, bool direct);
std::optional<dns_host> next_plain_dns_host(service& service, bool direct);
std::optional<dns_host> next_doh_host(service& service, bool direct);

// Whether the service's access tables let the host be reached without the VPN.
bool dns_host_is_direct(service& service, const dns_host& host);

// True, after an error line, for a host that is the service itself.
bool dns_host_is_ourselves(const service& service, const dns_host& host);

}  // namespace drovel
