#include "proxy/dns/resolv.h"

#include <algorithm>
#include <deque>

#include "proxy/dns/ares_query.h"
#include "proxy/dns/cache.h"
#include "proxy/dns/doh.h"
#include "proxy/dns/health.h"
#include "proxy/dns/message.h"
#include "proxy/dns/name_servers.h"

namespace drovel {
namespace {

ResolverCache cache;
NameServerHealth health;
bool library_started = false;

enum class Source { doh_ipv6, doh_ipv4, hosts_file, name_servers };

// Whom a lookup asks, one after the other.
struct Plan {
    std::vector<Source> sources;
    std::optional<dns_host> doh_host;
    std::string servers;
};

Plan choose_method(proxy_session& session, const char* name, LookupScope scope) {
    service& service = *session.service;
    const bool local_only = service.localdnsonly && scope == LookupScope::as_configured;
    const bool ignore_local = service.ignorelocaldns && scope != LookupScope::unrestricted;
    Plan plan{.servers = system_name_servers()};
    if (!ignore_local) plan.sources.push_back(Source::hosts_file);
    if (!local_only) plan.sources.push_back(Source::name_servers);

    if (local_only && !ignore_local) {
        log_verbose(&session, "Lookup '%s' using local resolve", name);
    } else if ((plan.doh_host = next_doh_host(service, true)) || (plan.doh_host = next_doh_host(service, false))) {
        log_verbose(&session, "Lookup '%s' using DOH nameserver '%s'", name, plan.doh_host->endpoint.text.c_str());
        plan.sources = {Source::doh_ipv6, Source::doh_ipv4};
    } else if (const auto host = next_plain_dns_host(service, true)) {
        plan.servers = host->endpoint.addresses.front().text();
        log_verbose(&session, "Lookup '%s' using nameserver '%s'", name, plan.servers.c_str());
    } else if (local_only) {
        log_verbose(
            &session,
            "Lookup '%s' not performed because remote lookup must not be done and local lookup results are ignored",
            name);
    } else if (ignore_local) {
        log_verbose(&session, "Lookup '%s' using only system nameserver(s) '%s'", name, plan.servers.c_str());
    } else {
        log_verbose(&session, "Lookup '%s' using system nameserver(s) '%s' and hosts file", name, plan.servers.c_str());
    }
    return plan;
}

// IPv6 first over HTTPS, as those lookups deliver them, otherwise IPv4 first.
AddressList in_family_order(AddressList addresses, const Plan& plan) {
    const bool v6_first = plan.doh_host.has_value();
    std::stable_partition(addresses.begin(), addresses.end(),
                          [&](const SocketAddress& address) { return address.ip.is_v6 == v6_first; });
    return addresses;
}

void complete(const LookupCallback& callback, AddressList addresses, uint16_t port, int failure = ARES_ENOTFOUND) {
    address_list_set_port(addresses, port);
    callback(addresses.empty() ? failure : ARES_SUCCESS, addresses);
}

}  // namespace

// A lookup that has to ask somebody. Each step may end in its destruction.
class Lookup : Pooled<dns_query_pool> {
public:
    Lookup(proxy_session& session, std::string name, uint16_t port, Plan plan, LookupCallback callback)
        : session_(session),
          name_(std::move(name)),
          port_(port),
          plan_(std::move(plan)),
          callback_(std::move(callback)) {}

    ~Lookup() {
        if (is_probe_) health.release_probe(plan_.servers);
    }

    void ask_next() {
        if (next_ == plan_.sources.size()) return finish();
        switch (plan_.sources[next_++]) {
            case Source::doh_ipv6: return ask_over_https(kDnsTypeAaaa);
            case Source::doh_ipv4: return ask_over_https(kDnsTypeA);
            case Source::hosts_file: return ask_hosts_file();
            case Source::name_servers: return addresses_.empty() ? ask_name_servers() : finish();
        }
    }

private:
    void ask_over_https(uint16_t type) {
        const auto query = dns_query_build({name_, type, kDnsClassInternet});
        request_ = query ? doh_request_create(*plan_.doh_host, *query) : nullptr;
        if (!request_) return add_result({ARES_ENOMEM});
        request_->send(session_, plan_.doh_host->endpoint.addresses, [this, type](std::optional<std::string> body) {
            const auto addresses = body ? dns_answer_addresses(*body, type) : std::nullopt;
            add_result({addresses ? ARES_SUCCESS
                        : body    ? ARES_EBADRESP
                                  : ARES_ECONNREFUSED,
                        addresses.value_or(AddressList{})});
        });
    }

    void ask_hosts_file() {
        query_ = std::make_unique<resolv_query>(&session_, [this](resolv_query::Result result) {
            if (result.status == ARES_ECONNREFUSED) result.status = ARES_ENOTFOUND;
            add_result(result);
        });
        query_->ask_hosts_file(name_);
    }

    void ask_name_servers() {
        const auto permission = health.ask(plan_.servers, Clock::now());
        if (permission == NameServerHealth::Permission::refused) {
            log_verbose(&session_, "Lookup '%s' not sent: name server(s) '%s' do not answer", name_.c_str(),
                        plan_.servers.c_str());
            return add_result({ARES_ETIMEOUT});
        }
        is_probe_ = permission == NameServerHealth::Permission::as_probe;
        query_ = std::make_unique<resolv_query>(&session_, [this](resolv_query::Result result) {
            health.record(plan_.servers, !is_name_server_silence(result.status), std::exchange(is_probe_, false),
                          Clock::now());
            add_result(result);
        });
        query_->ask_name_servers(name_, plan_.servers);
    }

    void add_result(const resolv_query::Result& result) {
        failure_ = result.status == ARES_SUCCESS || result.status == ARES_ENODATA ? ARES_ENOTFOUND : result.status;
        addresses_.insert(addresses_.end(), result.addresses.begin(), result.addresses.end());
        ask_next();
    }

    void finish() {
        const auto self = std::move(session_.lookup);  // the callback may start the session's next lookup
        ++stats.dns_lookups;
        cache.add(name_, addresses_, std::chrono::seconds(session_.service->dns_cache_ttl), Clock::now());
        complete(callback_, addresses_, port_, failure_);
    }

    proxy_session& session_;
    std::string name_;
    uint16_t port_;
    Plan plan_;
    LookupCallback callback_;
    size_t next_ = 0;
    AddressList addresses_;
    int failure_ = ARES_ENOTFOUND;  // the status if nothing is found
    bool is_probe_ = false;
    std::unique_ptr<resolv_query> query_;
    std::unique_ptr<http_request> request_;
};

bool resolv_init() {
    const int status = ares_library_init(ARES_LIB_INIT_ALL);
    library_started = status == ARES_SUCCESS;
    return library_started || log_failure("Failed to initialise c-ares: %s", ares_strerror(status));
}

void resolv_end() {
    if (std::exchange(library_started, false)) ares_library_cleanup();
    cache.clear();
}

void resolv_lookup(proxy_session& session, const std::string& name, uint16_t port, LookupScope scope,
                   LookupCallback callback) {
    if (name.empty()) {
        log_error(&session, "LOOKING UP EMPTY HOSTNAME");
        return complete(callback, {}, port);
    }
    log_verbose(&session, "Looking up host %s", name.c_str());
    cache.expire(Clock::now());
    if (const auto literal = IpAddress::parse(name)) return complete(callback, {{*literal}}, port);
    if (session.type == ServiceType::dns) return complete(callback, {}, port);  // it might be asking itself

    Plan plan = choose_method(session, name.c_str(), scope);
    if (!plan.sources.empty() && name == "localhost") {
        return complete(callback, in_family_order({{loopback_address(false)}, {loopback_address(true)}}, plan), port);
    }
    if (const AddressList* cached = cache.find(name);
        cached && !plan.sources.empty() && session.service->dns_cache_ttl != 0) {
        ++stats.dns_lookups;
        ++stats.dns_cached_results;
        return complete(callback, in_family_order(*cached, plan), port);
    }
    session.lookup = std::make_shared<Lookup>(session, name, port, std::move(plan), std::move(callback));
    session.lookup->ask_next();
}

bool resolv_lookup_result(const proxy_session& session, const std::string& name, int status) {
    if (status != ARES_SUCCESS)
        log_error(&session, "Lookup of host '%s' failed: %s", name.c_str(), ares_strerror(status));
    return status == ARES_SUCCESS;
}

bool is_name_server_silence(int status) {
    return status == ARES_ECONNREFUSED || status == ARES_ETIMEOUT;
}

}  // namespace drovel
