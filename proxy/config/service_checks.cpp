#include <algorithm>

#include "proxy/base/log.h"
#include "proxy/config/service_block.h"

namespace drovel {
namespace {

bool require(const service& service, bool is_set, const char* key) {
    return is_set || log_failure("service '%s' is missing '%s' definition", service.name.c_str(), key);
}

bool check_redirect_service(const service& service) {
    if (!service.local_host) {
        return log_failure("http_connect service '%s' is missing 'local_host' definition", service.name.c_str());
    }
    // A rule for any address means those of the listener's family.
    const bool has_any_rule =
        std::ranges::any_of(service.redirect_rules, [](const auto& rule) { return rule.range.any; });
    return !has_any_rule || is_ip_address(service.local_host->text) ||
           log_failure("service '%s' has a redir rule for 'any' while the local_host is not an IP address",
                       service.name.c_str());
}

bool check_proxy_service(service& service, const DataTables& tables) {
    if (!require(service, service.https_hostname.has_value(), "https_hostname") ||
        !require(service, service.https_cert_chain.has_value(), "https_cert_chain") ||
        !require(service, service.https_private_key.has_value(), "https_private_key")) {
        return false;
    }
    service.tls_server_context =
        tls_context_server_create(*service.https_private_key, *service.https_cert_chain, service.https_ciphers, tables);
    if (!service.tls_server_context) {
        return log_failure("service '%s' failed to setup TLS server context", service.name.c_str());
    }
    if (!service.https_username && !service.https_password) return true;

    // Half of the credentials must not leave the proxy open to all.
    if (!require(service, service.https_username.has_value(), "https_username") ||
        !require(service, service.https_password.has_value(), "https_password")) {
        return false;
    }
    service.authorization = *service.https_username + ":" + *service.https_password;
    return true;
}

bool check_inbound(service& service, const DataTables& tables) {
    if (service.in_type == ServiceType::none) return log_failure("service has no in type set");
    if (service.in_type == ServiceType::redirect) return check_redirect_service(service);
    if (!require(service, service.local_host.has_value(), "local_host")) return false;
    if (service.in_type == ServiceType::https) return check_proxy_service(service, tables);
    return service.in_type != ServiceType::dns || require(service, !service.dns_hosts.empty(), "dns_host");
}

}  // namespace

bool close_service(service& service, const DataTables& tables) {
    const char* name = service.name.c_str();
    log_verbose(nullptr, "closed service definition %s", name);
    if (!check_inbound(service, tables)) return false;
    if (service.remotes.empty()) return log_failure("service '%s' has no output method defined", name);
    return have_same_protocol(service.remotes) || log_failure(
                                                      "service '%s' has multiple remotes with differing protocols. "
                                                      "All remote endpoints must use the same protocol.",
                                                      name);
}

}  // namespace drovel
