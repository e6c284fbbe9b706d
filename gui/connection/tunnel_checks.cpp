#include "gui/connection/tunnel_checks.h"

#include "common/ip_address.h"
#include "common/provider.h"
#include "common/text.h"
#include "common/utf.h"
#include "gui/api/http/http_request.h"
#include "gui/api/http/user_agent.h"
#include "gui/runtime/logger.h"
#include "gui/runtime/notification_center.h"
#include "gui/settings/model/connection.h"
#include "ipc/connection_file.h"

namespace {

constexpr char kQuestionKey[] = "question";
constexpr int kStatusOk = 200;

// How each question is asked. The address services may redirect; the VPN server may be far away and slow to answer.
struct Manner {
    unsigned retries;
    bool follow_redirects;
    std::chrono::seconds timeout;  // zero leaves the request's own choice
};
constexpr Manner kAddressLookup{.retries = 3, .follow_redirects = true, .timeout = std::chrono::seconds{0}};
constexpr Manner kReachabilityCheck{.retries = 2, .follow_redirects = false, .timeout = std::chrono::seconds{20}};

}  // namespace

TunnelChecks::TunnelChecks(std::weak_ptr<Connection> connection, std::string proxy_url,
                           std::shared_ptr<dispatch_queue> queue)
    : connection_(std::move(connection)),
      proxy_url_(std::move(proxy_url)),
      queue_(std::move(queue)),
      group_(make_dispatch_group()) {}

TunnelChecks::~TunnelChecks() {
    HTTPRequest::cancel_requests_of_delegate(this);
    if (const auto connection = connection_.lock()) {
        connection->set_public_ipv4_address({});
        connection->set_public_ipv6_address({});
    }
}

void TunnelChecks::look_up_public_addresses() {
    ask(Question::public_ipv4, provider::kPublicIpv4Url);
    ask(Question::public_ipv6, provider::kPublicIpv6Url);
}

void TunnelChecks::check_reachability() {
    ask(Question::reachability, "http://" + std::string(ipc::kTunnelTestAddress) + ":88/");
}

// Every attempt goes by the same proxy, or directly, so a retry cannot find another way than the tunnel.
void TunnelChecks::ask(Question question, const std::string& url) {
    URLRequest url_request{URL(url)};
    if (!url_request.url().valid) return;  // a provider need not offer the look-ups
    url_request.set_header("User-Agent", make_user_agent());
    const Manner& manner = question == Question::reachability ? kReachabilityCheck : kAddressLookup;
    const auto request = HTTPRequest::create(std::move(url_request), {}, shared_from_this(),
                                             {{kQuestionKey, static_cast<int64_t>(question)}}, queue_,
                                             /*upstream_proxy_every_attempt=*/false, manner.follow_redirects);
    request->set_retries(manner.retries);
    request->set_proxy(proxy_url_);
    if (manner.timeout.count() != 0) {
        request->set_timeout(manner.timeout);
        request->set_connect_timeout(manner.timeout);
    }
    request->start(group_);
}

void TunnelChecks::request_did_succeed(const std::shared_ptr<HTTPRequest>& /*request*/, Bytes body,
                                       const URLRequest& url_request, const HTTPResponse& response,
                                       const UserInfo& user_info) {
    const auto question = static_cast<Question>(user_info.at(kQuestionKey));
    if (question == Question::reachability) return Logger::print(L"The VPN server answers through the tunnel");

    const auto address = common::IpAddress::parse(common::trim(common::as_text(body)));
    if (response.status != kStatusOk || !address) {
        return Logger::print(L"No public address in the answer of %S", url_request.url().host.c_str());
    }
    if (const auto connection = connection_.lock()) {
        const auto set = address->is_v6 ? &Connection::set_public_ipv6_address : &Connection::set_public_ipv4_address;
        (*connection.*set)(common::to_wide(address->text()));
    }
}

void TunnelChecks::request_did_fail(const std::shared_ptr<HTTPRequest>& /*request*/, const ErrorPtr& error,
                                    const URLRequest& url_request, const UserInfo& user_info) {
    const std::wstring reason = common::to_wide(error->text);
    if (static_cast<Question>(user_info.at(kQuestionKey)) != Question::reachability) {
        return Logger::print(L"No public address from %S: %s", url_request.url().host.c_str(), reason.c_str());
    }
    Logger::print(L"The VPN server does not answer through the tunnel (V34A45): %s", reason.c_str());
    if (const auto connection = connection_.lock()) post_notification(connection.get(), kVPNReachabilityFailed);
}
