// How the protocol builds and sends its seven requests.
#include "common/utf.h"
#include "gui/api/http/http_request.h"
#include "gui/api/http/user_agent.h"
#include "gui/api/protocol/error_codes.h"
#include "gui/api/protocol/lumrel_protocol.h"
#include "gui/api/protocol/raw_log.h"
#include "gui/runtime/hash.h"

namespace {

using enum LumrelRequestType;

constexpr size_t kServerIdsLength = 2000;  // the id that reaches it is the last one asked for
constexpr unsigned kLogoutRetries = 2;
constexpr std::chrono::seconds kLogoutTimeout{15};

std::string action_parameters(LumrelRequestType type) {
    return std::string("action=") + names_of(type).action + "&protoversion=" + kProtocolVersion;
}

std::string action_url(const Credentials& account, LumrelRequestType type) {
    return account.api_url + "?" + action_parameters(type);
}

URLRequest make_get(const std::string& url) {
    URLRequest request((URL(url)));
    request.set_header("Content-Type", "application/json");
    request.set_header("Accept", "application/json");
    request.set_header("User-Agent", make_user_agent());
    request.set_header("Accept-Language", "en_US");
    return request;
}

URLRequest make_authorized_get(const std::string& url, const Credentials& account) {
    URLRequest request = make_get(url);
    request.set_header("Authorization", "Bearer " + account.tokens.access_token);
    return request;
}

URLRequest make_form_post(const std::string& form, const std::string& url) {
    URLRequest request = make_get(url);
    request.set_method("POST");
    request.set_header("Content-Type", "application/x-www-form-urlencoded");
    request.set_body({form.begin(), form.end()});
    return request;
}

HashAlgorithm hash_algorithm_named(std::string_view name) {
    if (name == "sha1") return HashAlgorithm::sha1;
    if (name == "sha256") return HashAlgorithm::sha256;
    if (name == "sha512") return HashAlgorithm::sha512;
    if (name == "md5") return HashAlgorithm::md5;
    return HashAlgorithm::none;
}

std::string hash_password(const std::string& salt, const std::string& password, std::string_view hash_name) {
    return hash_string(salt + password, hash_algorithm_named(hash_name));
}

std::string host_and_port(const URL& url) {
    const std::string host = url.valid ? url.host : "";
    return url.port == 80 ? host : host + ":" + std::to_string(url.port);
}

}  // namespace

void LumrelProtocol::send_hello() {
    if (const auto delegate = delegate_.lock(); delegate && delegate->credentials().username.empty()) {
        return log_.failure("Can't initialize connection to API server due to missing username [HELLO]");
    }
    const auto account = credentials_for(HELLO);
    if (!account) return;
    const std::string username = common::to_utf8(account->username);
    URLRequest request = make_get(action_url(*account, HELLO) + "&username=" + percent_encode(username));
    log_.progress("Initializing connection to %s@%s [HELLO]", username.c_str(), host_and_port(request.url()).c_str());
    send_request(std::move(request), HELLO);
}

void LumrelProtocol::send_login() {
    const auto account = credentials_for(LOGIN);
    if (!account) return;
    log_.progress("Logging in using password [LOGIN]");
    const std::string digest = hash_password(service_.salt, common::to_utf8(account->password), service_.hash_name);
    const std::string form = "grant_type=password&username=" + percent_encode(common::to_utf8(account->username)) +
                             "&password=" + percent_encode(digest) + "&" + action_parameters(LOGIN);
    send_request(make_form_post(form, account->api_url), LOGIN);
}

void LumrelProtocol::send_refresh() {
    const auto account = credentials_for(REFRESH);
    if (!account || refresh_in_flight_.exchange(true)) return;
    log_.progress("Refreshing access token [REFRESH]");
    const std::string form =
        "refresh_token=" + percent_encode(account->tokens.refresh_token) + "&" + action_parameters(REFRESH);
    send_request(make_form_post(form, account->api_url), REFRESH);
}

void LumrelProtocol::send_message(int last_displayed_alert_id) {
    const auto account = credentials_for(MESSAGE);
    if (!account) return;
    log_.progress("Fetching server message [MESSAGE]");
    const std::string url = action_url(*account, MESSAGE) + "&last_id=" + std::to_string(last_displayed_alert_id);
    send_request(make_authorized_get(url, *account), MESSAGE);
}

void LumrelProtocol::send_info(const std::set<std::string>& server_ids) {
    const auto account = credentials_for(INFO);
    if (!account) return;

    std::vector<std::string> requested;
    std::string joined;
    for (const std::string& id : server_ids) {
        joined += (requested.empty() ? "" : ",") + percent_encode(id);
        requested.push_back(id);
        if (joined.size() >= kServerIdsLength) break;
    }

    std::string url = action_url(*account, INFO);
    if (joined.empty()) {
        log_.progress("Fetching server details [INFO]");
    } else {
        log_.progress("Fetching server details for ID(s) %s [INFO]", joined.c_str());
        url += "&serverid=" + joined;
    }
    send_request(make_authorized_get(url, *account), INFO, std::move(requested));
}

void LumrelProtocol::send_registration_url() {
    const auto account = credentials_for(REGISTRATIONURL);
    if (!account) return;
    URLRequest request = make_get(action_url(*account, REGISTRATIONURL));
    log_.progress("Initializing connection to %s [REGISTRATIONURL]", host_and_port(request.url()).c_str());
    send_request(std::move(request), REGISTRATIONURL);
}

void LumrelProtocol::send_logout() {
    const auto account = credentials_for(LOGOUT);
    if (!account) return deliver_error(LOGOUT, make_error(kErrorOtherStatus, "The API server URL is missing"), {});
    log_.progress("Telling API server we're leaving [LOGOUT]");
    send_request(make_authorized_get(action_url(*account, LOGOUT), *account), LOGOUT);
}

std::optional<Credentials> LumrelProtocol::credentials_for(LumrelRequestType type) const {
    const auto delegate = delegate_.lock();
    if (!delegate) return std::nullopt;
    Credentials account = delegate->credentials();
    if (!account.api_url.empty()) return account;
    log_.failure("Can't initialize connection to API server due to missing URL %s", names_of(type).tag);
    return std::nullopt;
}

void LumrelProtocol::send_request(URLRequest url_request, LumrelRequestType type, std::vector<std::string> server_ids) {
    const std::lock_guard lock(mutex_);
    if (disabled_) return;

    const auto request = HTTPRequest::create(std::move(url_request), service_.host_pins, shared_from_this(),
                                             {{kRequestTypeKey, static_cast<int64_t>(type)}}, completion_queue_,
                                             /*upstream_proxy_every_attempt=*/false, /*follow_redirects=*/false);
    records_[request.get()] = {std::move(server_ids)};
    request->set_retry_without_pins(true);
    request->set_verbose();
    if (type == LOGOUT) {
        request->set_retries(kLogoutRetries);
        request->set_timeout(kLogoutTimeout);
    }
    request->start(request_group_);
    log_request(request->url_request());
}

void LumrelProtocol::log_request(const URLRequest& request) const {
    if (!log_.wants_raw()) return;
    log_.raw("Sent request to %s\n%s", request.url().host.c_str(), describe_request(request).c_str());
}
