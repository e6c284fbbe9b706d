#include "proxy/http/upstream.h"

#include "common/text.h"
#include "proxy/base/crypto.h"
#include "proxy/base/parsing.h"
#include "proxy/http/credentials.h"
#include "proxy/session/relay.h"
#include "proxy/session/routing.h"

namespace drovel {
namespace {

constexpr unsigned kAuthenticationRequired = 407;
constexpr int kMostAuthAttempts = 3;

// So that the size of the first TLS record does not betray a tunnel.
void add_anti_tls_detection_padding(std::string& request) {
    const int count = 10 + (random_bytes(1).front() & 3);
    for (int line = 0; line < count; ++line) {
        request += common::format(
            "anti-tls-detection-padding-%d: 01234567890123456789_10123456789_20123456789_30123456789_40123456789\r\n",
            line);
    }
    log_yap(nullptr, "Added %d anti-TLS-detection-padding chunks", count);
}

// With the proxy's authorization. Nothing when it cannot be made, and the session has ended.
std::optional<std::string> upstream_head(proxy_session& session, std::string lines, std::string_view method,
                                         std::string_view uri) {
    compound_remote& remote = *session.route;
    const auto authorization = proxy_authorization_line(remote, method, uri);
    if (!authorization) {
        remote.auth_challenge.reset();
        remote.digest_nonce_count = 0;
        proxy_session_fail(session, "Failed to create auth string");
        return std::nullopt;
    }
    if (remote.options.cp_tls_padding && session.has(RAW_TUNNEL)) add_anti_tls_detection_padding(lines);
    return lines + *authorization + "\r\n";
}

std::optional<std::string> find_challenge(const proxy_session& session, const Head& reply) {
    constexpr std::string_view kName = "Proxy-Authenticate:";
    for (const std::string_view line : reply.headers.lines()) {
        if (!common::contains(line, ":")) break;
        if (!common::starts_with_ignoring_case(line, kName)) continue;
        if (const std::string_view value = common::trim(line.substr(kName.size())); !value.empty())
            return std::string(value);
    }
    log_warn(&session, "No proxy-authenticate header found in server reply");
    log_error(&session, "Upstream returned invalid response");
    return std::nullopt;
}

// True when the request is worth sending again.
bool handle_proxy_auth_challenge(proxy_session& session, const Head& reply) {
    compound_remote& remote = *session.route;
    if (!remote.credentials) {
        log_error(&session, "Need authentication, but non provided");
        return false;
    }
    const auto challenge = find_challenge(session, reply);
    if (!challenge) return false;

    const bool is_new = challenge != remote.auth_challenge;
    if (is_new) {
        remote.auth_challenge = challenge;
        remote.digest_nonce_count = 0;
    }
    if (++session.auth_attempts <= (is_new ? kMostAuthAttempts : 1)) return true;
    log_error(&session, "Proxy authentication error");
    return false;
}

// The client of a plain request gets the status, at least.
void give_up(proxy_session& session, std::string_view status_line) {
    if (!session.has(RAW_TUNNEL)) send_to_client(session, std::string(status_line) + "\r\n\r\n");
    proxy_session_stop_after_flush(session);
}

void act_on_reply(proxy_session& session, unsigned status, const Head& reply) {
    if (status == kAuthenticationRequired) {
        return handle_proxy_auth_challenge(session, reply) ? reconnect_after_auth(session)
                                                           : give_up(session, reply.first_line);
    }
    if (is_success_status(status)) {
        session.server->input().consume(reply.size);
        return tunnel_opened(session);
    }
    if (session.serves_http()) return start_relaying(session);  // the client gets the refusal as it is
    proxy_session_fail(session, "Server returned error %u (request to %s:%d)", status, session.dest_host.c_str(),
                       session.dest_port);
}

void read_upstream_reply(proxy_session& session) {
    const std::string_view bytes = session.server->input().view();
    std::string_view rest = bytes;
    const auto line = next_line(rest);
    const auto status = parse_status_line(line.value_or(""));
    const bool is_for_client = status && status != kAuthenticationRequired && !session.has(RAW_TUNNEL);
    const auto reply = status && !is_for_client ? parse_head(bytes) : std::nullopt;

    if (is_for_client || reply) {
        log_yap(&session, "status code = %u", *status);
        return reply ? act_on_reply(session, *status, *reply) : start_relaying(session);
    }
    if ((line && !status) || bytes.size() >= kLargestHead) {
        log_warn(&session, "Upstream proxy server did not reply with proper HTTP status response");
        proxy_session_stop(session);
    }
}

void await_reply(proxy_session& session) {
    session.server->handlers.read = bound(session, read_upstream_reply);
    session.server->set_watermark(kLargestHead);
}

void send_upstream_connect(proxy_session& session) {
    const std::string target = bracketed(session.dest_host) + ":" + std::to_string(session.dest_port);
    if (const auto head =
            upstream_head(session, "CONNECT " + target + " HTTP/1.1\r\nHost:" + target + "\r\n", "CONNECT", target)) {
        send_to_server(session, *head);
        await_reply(session);
    }
}

// A body cannot be sent twice, so the reply to a request with one goes to the client whatever it says.
// The head leaves in one write with what has come of the body.
void http_forward_to_upstream(proxy_session& session) {
    const RequestHead& head = session.head;
    const auto lines =
        upstream_head(session, head_lines(&session, head, "Forwarding header"), head.method, head.target);
    if (!lines) return;
    if (head.has_body() && !session.has(RAW_TUNNEL)) return start_relaying(session, *lines);
    send_to_server(session, *lines);
    await_reply(session);
}

}  // namespace

void send_upstream_request(proxy_session& session) {
    session.serves_http() ? http_forward_to_upstream(session) : send_upstream_connect(session);
}

}  // namespace drovel
