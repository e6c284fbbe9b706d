// How the outcome of each request becomes one call of the protocol's delegate.
#include <nlohmann/json.hpp>

#include "gui/api/http/http_request.h"
#include "gui/api/protocol/account_replies.h"
#include "gui/api/protocol/api_url.h"
#include "gui/api/protocol/error_codes.h"
#include "gui/api/protocol/info_reply.h"
#include "gui/api/protocol/lumrel_protocol.h"
#include "gui/api/protocol/raw_log.h"
#include "gui/api/protocol/reply_reading.h"
#include "gui/api/protocol/status_error.h"

using enum LumrelRequestType;

void LumrelProtocol::request_did_redirect(const std::shared_ptr<HTTPRequest>& request, std::string target) {
    const auto delegate = delegate_.lock();
    if (!delegate) return;
    auto api_url = redirected_api_url(delegate->credentials().api_url, target, log_);
    if (!api_url) return;
    delegate->adopt_redirect(std::move(*api_url));

    const std::lock_guard lock(mutex_);
    records_[request.get()].redirect_accepted = true;
}

void LumrelProtocol::request_did_succeed(const std::shared_ptr<HTTPRequest>& request, Bytes body, const URLRequest&,
                                         const HTTPResponse& response, const UserInfo& user_info) {
    const auto type = static_cast<LumrelRequestType>(user_info.at(kRequestTypeKey));
    RequestRecord record = take_record(request.get(), type);
    const std::string_view text = common::as_text(body);
    log_response(response, text);

    if (response.status != 200) {
        const ErrorPtr error = error_for_status(response, type, record.redirect_accepted, log_);
        return deliver_error(type, error, std::move(record));
    }
    if (type == INFO) return deliver_info(text, std::move(record), *request);

    nlohmann::json reply;
    if (const ErrorPtr error = parse_reply_document(text, reply)) return deliver_error(type, error, std::move(record));
    deliver_reply(type, reply);
}

void LumrelProtocol::request_did_fail(const std::shared_ptr<HTTPRequest>& request, const ErrorPtr& error,
                                      const URLRequest&, const UserInfo& user_info) {
    const auto type = static_cast<LumrelRequestType>(user_info.at(kRequestTypeKey));
    log_.failure("Can't establish a connection to API server: %s", error->text.c_str());
    deliver_error(type, make_error(kErrorNoConnection, "Can't establish connection to API server: " + error->text),
                  take_record(request.get(), type));
}

void LumrelProtocol::log_response(const HTTPResponse& response, std::string_view body) const {
    if (!log_.wants_raw()) return;
    log_.raw("API Server at %s responded:\n%s", response.primary_ip.c_str(), describe_response(response, body).c_str());
}

LumrelProtocol::RequestRecord LumrelProtocol::take_record(const HTTPRequest* request, LumrelRequestType type) {
    if (type == REFRESH) refresh_in_flight_ = false;
    const std::lock_guard lock(mutex_);
    auto entry = records_.extract(request);
    return entry ? std::move(entry.mapped()) : RequestRecord{};
}

void LumrelProtocol::deliver_reply(LumrelRequestType type, const nlohmann::json& reply) {
    const auto delegate = delegate_.lock();
    if (!delegate) return;
    switch (type) {
        case HELLO: return delegate->protocol_did_hello(parse_hello_reply(reply, service_));
        case LOGIN:
        case REFRESH: {
            Tokens tokens;
            const ErrorPtr error =
                type == LOGIN ? parse_login_reply(reply, tokens) : parse_refresh_reply(reply, tokens);
            if (!error) delegate->adopt_tokens(std::move(tokens));
            return delegate->protocol_did_login(error);
        }
        case MESSAGE: return delegate->protocol_did_message(parse_message_reply(reply, log_));
        case REGISTRATIONURL: {
            std::string url;
            const ErrorPtr error = parse_registration_url_reply(reply, url);
            return delegate->protocol_did_registration_url(std::move(url), error);
        }
        case LOGOUT: return delegate->protocol_did_logout(make_error(0, ""));
        case INFO: return;  // never parsed as a whole
    }
}

void LumrelProtocol::deliver_info(std::string_view body, RequestRecord record, const HTTPRequest& request) {
    const auto delegate = delegate_.lock();
    if (!delegate) return;
    // A quit, a sign-out or a removal of the account cancels the request and waits for it.
    std::optional<InfoReply> reply = parse_info_reply(body, delegate, log_, [&request] { return request.cancelled(); });
    if (!reply) return;

    if (!reply->reachability_thresholds.empty()) {
        const std::lock_guard lock(mutex_);
        reachability_thresholds_ = reply->reachability_thresholds;
    }
    if (!reply->error && record.server_ids.empty()) update_interval_ = shortest_update_interval(reply->servers);
    reply->requested_server_ids = std::move(record.server_ids);
    delegate->protocol_did_info(std::move(*reply));
}

void LumrelProtocol::deliver_error(LumrelRequestType type, const ErrorPtr& error, RequestRecord record) {
    const auto delegate = delegate_.lock();
    if (!delegate) return;
    switch (type) {
        case HELLO: return delegate->protocol_did_hello(error);
        case LOGIN:
        case REFRESH: return delegate->protocol_did_login(error);
        case MESSAGE: return delegate->protocol_did_message({.error = error});
        case INFO:
            return delegate->protocol_did_info({.requested_server_ids = std::move(record.server_ids), .error = error});
        case REGISTRATIONURL: return delegate->protocol_did_registration_url("", error);
        case LOGOUT: return delegate->protocol_did_logout(error);
    }
}
