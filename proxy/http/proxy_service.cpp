#include "proxy/http/proxy_service.h"

#include "common/text.h"
#include "proxy/base/crypto.h"
#include "proxy/base/masking.h"
#include "proxy/base/parsing.h"
#include "proxy/session/relay.h"
#include "proxy/session/routing.h"

namespace drovel {
namespace {

enum class Refusal { bad_request = 400, forbidden = 403, authentication_required = 407 };

void send_http_error(proxy_session& session, Refusal refusal) {
    const bool challenge = refusal == Refusal::authentication_required;
    const char* name = challenge                       ? "Proxy Authentication Required"
                       : refusal == Refusal::forbidden ? "Forbidden"
                                                       : "Bad Request";
    std::string reply = common::format("HTTP/1.1 %d %s\r\n", static_cast<int>(refusal), name);
    if (challenge) reply += "Proxy-Authenticate: Basic realm=\"" + session.service->name + "\"\r\n";
    session.client->write(reply + "Content-Length: 0\r\nConnection: close\r\n\r\n");
    proxy_session_stop_after_flush(session);
}

bool check_proxy_authorization(const HeaderList& headers, const std::string& expected) {
    constexpr std::string_view kScheme = "Basic ";
    const std::string_view value = headers.value("Proxy-Authorization:").value_or("");
    return common::starts_with_ignoring_case(value, kScheme) &&
           secrets_equal(base64_decode(value.substr(kScheme.size())), expected);
}

std::optional<Refusal> find_refusal(proxy_session& session, const Head& head) {
    if (head.first_line.empty()) {
        log_about_peer(LOG_ERROR, &session, "Missing HTTP method in request");
        return Refusal::bad_request;
    }
    service& service = *session.service;
    if (!service.authorization) return std::nullopt;

    const IpAddress& client = session.client_addr.ip;
    if (!service.auth_failures.allow(client, Clock::now())) {
        log_about_peer(LOG_ERROR, &session, "Access denied for %s due to too many authorization errors",
                       client.text().c_str());
        return Refusal::forbidden;
    }
    if (check_proxy_authorization(head.headers, *service.authorization)) return std::nullopt;
    service.auth_failures.record(client, Clock::now());
    log_about_peer(LOG_ERROR, &session, "HTTP authorization error: invalid username/password");
    return Refusal::authentication_required;
}

void wait_for_rest_of_head(proxy_session& session) {
    if (session.client->input().size() >= kLargestHead) {
        log_about_peer(LOG_ERROR, &session, "HTTP request head is too large");
        return send_http_error(session, Refusal::bad_request);
    }
    log_verbose(&session, "haven't seen all headers yet...");
    session.client->set_watermark(kLargestHead);
}

void send_connect_established(proxy_session& session) {
    if (!session.has(CONNECT_REPLY_SENT)) session.client->write("HTTP/1.1 200 Connection EsTaBlisHed\r\n\r\n");
    session.set(CONNECT_REPLY_SENT);
}

// The head as the origin gets it.
std::string request_to_origin(proxy_session& session) {
    RequestHead& head = session.head;
    if (auto target = origin_form(head.target)) {
        log_yap(&session, "Rewriting HTTP method header '%s'", mask_user_information(head.request_line()).c_str());
        head.target = std::move(*target);
        log_yap(&session, "New HTTP method header is '%s'", head.request_line().c_str());
    }
    return head_lines(&session, head, "Relaying header") + "\r\n";
}

}  // namespace

void http_proxy_read_request(proxy_session& session) {
    Buffer& input = session.client->input();
    auto head = parse_head(input.view().substr(0, kLargestHead));
    if (!head) return wait_for_rest_of_head(session);
    input.consume(head->size);
    if (const auto refusal = find_refusal(session, *head)) return send_http_error(session, *refusal);

    auto request = prepare_request(&session, std::move(*head));
    if (!request) return proxy_session_refuse(session, "Malformed request; can't pars method, host, or URI");
    session.head = std::move(*request);
    if (session.head.is_connect()) session.set(RAW_TUNNEL);
    log_verbose(&session, "HTTP request for %s:%d", session.head.host.c_str(), session.head.port);
    if (!set_destination(session, session.head.host, session.head.port)) return proxy_session_stop(session);
    if (!session.has(RAW_TUNNEL)) session.request_body = RequestBody(session.head.headers);
    disable_client_data_flow(session);
    route_session(session);
}

// The head goes out with as much of the body as has come: one write, which need not wait for the origin's
// acknowledgement of another.
void http_forward_direct(proxy_session& session) {
    if (session.has(RAW_TUNNEL)) {
        send_connect_established(session);
        return start_relaying(session);
    }
    start_relaying(session, request_to_origin(session));
}

}  // namespace drovel
