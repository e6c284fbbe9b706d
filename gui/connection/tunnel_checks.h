// What is asked through a tunnel once it is up: its public addresses, and whether its server answers.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "gui/api/http/http_request_delegate.h"

class Connection;
class dispatch_group;
class dispatch_queue;

// Must be held by a shared pointer, and used on its queue only. No answer is acted on once it is gone.
class TunnelChecks final : public HTTPRequestDelegate, public std::enable_shared_from_this<TunnelChecks> {
public:
    // `proxy_url` names the engine's listener; it is empty where the routes lead into the tunnel.
    TunnelChecks(std::weak_ptr<Connection> connection, std::string proxy_url, std::shared_ptr<dispatch_queue> queue);
    ~TunnelChecks() override;  // cancels the requests and forgets the addresses

    void look_up_public_addresses();
    void check_reachability();  // posts "VPNReachabilityFailed" when no answer comes

    void request_did_succeed(const std::shared_ptr<HTTPRequest>& request, Bytes body, const URLRequest& url_request,
                             const HTTPResponse& response, const UserInfo& user_info) override;
    void request_did_fail(const std::shared_ptr<HTTPRequest>& request, const ErrorPtr& error,
                          const URLRequest& url_request, const UserInfo& user_info) override;

private:
    enum class Question { public_ipv4, public_ipv6, reachability };

    void ask(Question question, const std::string& url);

    const std::weak_ptr<Connection> connection_;
    const std::string proxy_url_;
    const std::shared_ptr<dispatch_queue> queue_;
    const std::shared_ptr<dispatch_group> group_;
};
