#include "proxy/session/routing.h"

#include "proxy/dns/resolv.h"
#include "proxy/dns/tcp_service.h"
#include "proxy/http/proxy_service.h"
#include "proxy/http/upstream.h"
#include "proxy/session/relay.h"
#include "proxy/socks/client.h"
#include "proxy/socks/service.h"
#include "proxy/socks/wire.h"
#include "proxy/upstream/connection_pool.h"

namespace drovel {
namespace {

constexpr size_t kLongestRuleSuffix = 67;

void log_connected(const proxy_session& session) {
    if (log_level < LOG_VERBOSE) return;
    const std::string peer = session.server_addr.text();
    const char* service = session.service->name.c_str();
    if (!session.route) {
        return log_verbose(&session, "Connected to remote endpoint %s service '%s' (direct)", peer.c_str(), service);
    }
    const endpoint& remote = session.route->endpoint;
    log_verbose(&session, "Connected to remote endpoint %s service '%s' (remote %s:%u, %s)", peer.c_str(), service,
                bracketed(remote.text).c_str(), remote.port, out_type_name(session.route->protocol));
}

void open_tunnel(proxy_session& session) {
    if (session.route && session.route->speaks_http()) return send_upstream_request(session);
    if (!session.route) return tunnel_opened(session);
    if (session.dest_host.size() > kLongestSocksName)
        return proxy_session_refuse(session, "Destination name is too long");
    if (session.route->protocol == Protocol::socks5) return socks5_client_start(session);
    session.server->add_layer(ss_create_layer(session.route->shadowsocks));
    tunnel_opened(session);
}

void session_connected(proxy_session& session, PooledConnection connection) {
    session.server = std::move(connection.stream);
    session.server_addr = connection.peer;
    session.route = connection.remote;
    session.server->handlers.event = bound(session, server_event_cb);
    log_connected(session);
    if (session.type != ServiceType::socks || socks_send_success(session)) open_tunnel(session);
}

void session_connect_failed(proxy_session& session) {
    log_error(&session, "Failed to connect to server %s", session.dest_host.c_str());
    if (session.match.entry) {
        const std::string_view rule = entry_rule_text(session.match.entry);
        log_error(&session, "Connection attempt was affected by ACL: '%.*s' (%s)", SPAN(rule),
                  session.match.table->name.c_str());
    }
    if (session.type == ServiceType::socks) socks_send_failure(session);
    proxy_session_stop_after_flush(session);
}

PoolCallbacks pool_callbacks(proxy_session& session) {
    return {bound(session, session_connected), bound(session, session_connect_failed)};
}

// A bypassed name whose local name servers are out of reach may still be known at the far end.
bool fallback_through_vpn(proxy_session& session, int status) {
    if (!is_name_server_silence(status) || !entry_is(session.match.entry, AccessKind::bypass) ||
        !has_vpn_remote(*session.service)) {
        return false;
    }
    log_intermediate(&session, "Name server(s) did not answer for '%s'; accessing it through VPN instead",
                     session.dest_host.c_str());
    session.match.remotes = next_service_remote(*session.service);
    connect_through_remote(session);
    return true;
}

void connect_to_addresses(proxy_session& session, int status, const AddressList& addresses) {
    if (!resolv_lookup_result(session, session.dest_host, status)) {
        if (!fallback_through_vpn(session, status))
            proxy_session_fail(session, "The requested hostname could not be found");
        return;
    }
    const unsigned flags = CP_FLAG_HOST | (session.service->remotes.size() == 1 ? CP_FLAG_EXCLUSIVE : 0U);
    outbound_pool->start_connection(session, addresses, {}, flags, pool_callbacks(session));
}

void connect_direct(proxy_session& session) {
    resolv_lookup(session, session.dest_host, session.dest_port, LookupScope::everywhere,
                  bound(session, connect_to_addresses));
}

void route_destination(proxy_session& session, const AclHit& hit) {
    session.match = apply_acl_hit(*session.service, hit);
    const std::string_view rule = entry_rule_text(hit.entry);
    if (entry_is(hit.entry, AccessKind::drop)) {
        log_intermediate(&session, "Dropping traffic to '%s:%u' (matched rule '%.*s' (%s))", session.dest_host.c_str(),
                         session.dest_port, SPAN(rule), hit.table->name.c_str());
        return proxy_session_stop(session);
    }
    const bool direct = session.match.remotes.empty();
    const std::string suffix = hit.entry ? (" (" + hit.table->name + ")").substr(0, kLongestRuleSuffix) : "";
    log_intermediate(&session, "Accessing '%s:%u': %s (matched rule '%.*s'%s)", session.dest_host.c_str(),
                     session.dest_port, direct ? "directly" : "through VPN", SPAN(rule), suffix.c_str());
    direct ? connect_direct(session) : connect_through_remote(session);
}

AclHit find_rule(const proxy_session& session, const AddressList& addresses) {
    return acl_lookup(session.service->acl_tables, session.dest_host, addresses, Transport::tcp);
}

}  // namespace

void route_session(proxy_session& session) {
    if (session.type == ServiceType::redirect) {
        log_intermediate(&session, "Accessing '%s': through VPN (redirected)", session.dest_host.c_str());
        session.match.remotes = next_service_remote(*session.service);
        return connect_through_remote(session);
    }
    const AclHit hit = find_rule(session, {});
    if (hit.entry && hit.entry->kind != AccessKind::redirect) return route_destination(session, hit);

    // The entries for address ranges have their say once the name is looked up, however that ends.
    resolv_lookup(
        session, session.dest_host, session.dest_port, LookupScope::as_configured,
        [&session](int, const AddressList& addresses) { route_destination(session, find_rule(session, addresses)); });
}

void connect_through_remote(proxy_session& session) {
    if (session.match.remotes.empty()) return proxy_session_stop(session);
    outbound_pool->connect_via_remotes(session, session.match.remotes, pool_callbacks(session));
}

void reconnect_after_auth(proxy_session& session) {
    release_server(session);
    connect_through_remote(session);
}

void tunnel_opened(proxy_session& session) {
    if (session.serves_http()) return http_forward_direct(session);
    if (session.type == ServiceType::dns) return dns_upstream_connected(session);
    start_relaying(session);
}

void log_dropped_name(const proxy_session& session, std::string_view name, const AclHit& hit) {
    const std::string_view rule = entry_rule_text(hit.entry);
    log_intermediate(&session, "Dropping traffic to '%.*s' (matched rule '%.*s' (%s))", SPAN(name), SPAN(rule),
                     hit.table->name.c_str());
}

}  // namespace drovel
