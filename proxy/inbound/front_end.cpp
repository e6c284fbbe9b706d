#include "proxy/inbound/front_end.h"

#include <algorithm>

#include "proxy/dns/tcp_service.h"
#include "proxy/dns/udp_service.h"
#include "proxy/http/proxy_service.h"
#include "proxy/redirect/redirector.h"
#include "proxy/session/relay.h"
#include "proxy/session/routing.h"
#include "proxy/socks/service.h"

namespace drovel {
namespace {

constexpr std::chrono::seconds kClientTimeout{10};
constexpr size_t kProbeSize = 3;

bool admit(const LogContext* context, const IpAddress& client) {
    if (settings.allow_external || std::ranges::count(interface_addresses, client) != 0) return true;
    log_about_peer(LOG_WARN, context, "External connection from %s blocked", client.text().c_str());
    return false;
}

void setup_session_callbacks(proxy_session& session);

void probe_read_cb(proxy_session& session) {
    const std::string_view bytes = session.client->input().view();
    if (bytes.size() < kProbeSize) return;
    const char first = bytes.front();
    log_verbose(&session, "Probed type to be %s", first == 5 ? "SOCKS5" : first == 4 ? "SOCKS4" : "HTTP");
    session.type = first == 4 || first == 5 ? ServiceType::socks : ServiceType::http;
    setup_session_callbacks(session);
    session.serves_http() ? http_proxy_read_request(session) : socks_first_read(session);
}

void setup_session_callbacks(proxy_session& session) {
    const auto reader = session.type == ServiceType::probe   ? probe_read_cb
                        : session.type == ServiceType::socks ? socks_first_read
                        : session.type == ServiceType::dns   ? route_dns_query
                                                             : http_proxy_read_request;
    session.client->handlers = {.read = bound(session, reader), .event = bound(session, client_event_cb)};
    session.client->set_timeout(kClientTimeout);
}

// The destination of a redirected client is known before it says anything.
void http_redirect_tunnel_start(proxy_session& session) {
    const auto destination = lookup_original_destination(session.client_addr);
    if (!destination) {
        return proxy_session_fail(session, "Failed to get destination address for client on service '%s'",
                                  session.service->name.c_str());
    }
    log_verbose(&session, "Redirected connection for %s", destination->text().c_str());
    session.dest_host = destination->ip.text();
    session.dest_port = destination->port;
    session.set(RAW_TUNNEL);
    session.client->handlers.event = bound(session, client_event_cb);
    disable_client_data_flow(session);
    route_session(session);
}

}  // namespace

void accept_client(service& service, Socket socket, const SocketAddress& client) {
    proxy_session& session = proxy_session_create(service);
    if (!proxy_session_attach_client(session, std::move(socket), client)) {
        return proxy_session_fail(session, "Failed to create buffer for new client");
    }
    if (!local_address(session.client->socket().get())) {
        return proxy_session_fail(session, "Failed to get server address for service '%s'", service.name.c_str());
    }
    if (!admit(&session, client.ip)) return proxy_session_stop(session);
    log_verbose(&session, "Client connected to service '%s' from %s", service.name.c_str(), client.text().c_str());
    session.type == ServiceType::redirect ? http_redirect_tunnel_start(session) : setup_session_callbacks(session);
}

void udp_read(service& service, const Socket& socket) {
    if (const auto datagram = receive_datagram(socket)) {
        if (admit(nullptr, datagram->sender.ip)) handle_udp_dns_datagram(service, socket, *datagram);
    } else if (const int error = socket_error(); !is_harmless_datagram_error(error)) {
        log_error(nullptr, "Could not receive UDP packet on service '%s': %d", service.name.c_str(), error);
    }
}

}  // namespace drovel
