// One HTTP request: its attempts on the background queue, and the delivery of its outcome to a delegate.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gui/api/http/http_request_delegate.h"
#include "gui/api/http/retry_policy.h"
#include "gui/runtime/dispatch_group.h"
#include "gui/runtime/dispatch_timer.h"
#include "gui/settings/upstream_proxy.h"

struct TransferPlan;
struct TransferResult;

// Names the user's proxies; a request without a proxy of its own tries the first. Set it once, at start-up.
using UpstreamProxyProvider = std::vector<UpstreamProxy> (*)();
void set_upstream_proxy_provider(UpstreamProxyProvider provider);

// A request keeps itself alive from its creation until its outcome is delivered or it is cancelled.
class HTTPRequest : public std::enable_shared_from_this<HTTPRequest> {
public:
    // Adds the headers that name this device. The delegate is held weakly and must not be null.
    static std::shared_ptr<HTTPRequest> create(URLRequest request, HostPins pins,
                                               const std::shared_ptr<HTTPRequestDelegate>& delegate, UserInfo user_info,
                                               std::shared_ptr<dispatch_queue> completion_queue,
                                               bool upstream_proxy_every_attempt, bool follow_redirects);

    // Call these before `start`.
    void set_retries(unsigned retries) { retry_policy_.set_retries(retries); }
    void set_timeout(std::chrono::seconds timeout) { total_timeout_ = timeout; }  // of each attempt
    void set_connect_timeout(std::chrono::seconds timeout) { connect_timeout_ = timeout; }
    void set_proxy(std::string proxy_url) { proxy_ = std::move(proxy_url); }  // empty for a direct connection
    void set_retry_without_pins(bool retry) { retry_policy_.set_retry_without_pins(retry); }
    void set_verbose() { verbose_ = true; }

    const URLRequest& url_request() const { return request_; }

    // The request is a member of the group until it has ended. Never wait for the group on a serial completion
    // queue: the delivery needs that queue.
    void start(std::shared_ptr<dispatch_group> group);

    // These return at once. A transfer under way ends within about a second; a delegate that reads its reply for
    // long asks `cancelled` now and then.
    void cancel();
    bool cancelled() const { return !active_; }
    static void cancel_requests_of_delegate(const HTTPRequestDelegate* delegate);

    // At quit: cancels every request, and from then on drops those that are started.
    static void terminate_all_requests();

private:
    HTTPRequest(URLRequest request, RetryPolicy retry_policy, const std::shared_ptr<HTTPRequestDelegate>& delegate,
                UserInfo user_info, std::shared_ptr<dispatch_queue> completion_queue, bool follow_redirects);

    void run();
    TransferPlan plan_attempt();
    void handle_successful_connection(TransferResult result);
    void handle_failed_connection(const TransferResult& result);
    bool schedule_retry(bool host_was_unresolved);
    bool take_pending_retry();
    void deliver(std::function<void(HTTPRequestDelegate&)> report);
    void settle();

    const URLRequest request_;
    const std::weak_ptr<HTTPRequestDelegate> delegate_;
    const HTTPRequestDelegate* const delegate_identity_;
    const UserInfo user_info_;
    const std::shared_ptr<dispatch_queue> completion_queue_;
    const bool follow_redirects_;

    RetryPolicy retry_policy_;  // used by one attempt at a time
    std::optional<std::string> proxy_;
    std::chrono::seconds total_timeout_{};
    std::chrono::seconds connect_timeout_{};
    bool verbose_ = false;

    std::atomic<bool> active_ = true;
    std::mutex mutex_;
    std::shared_ptr<dispatch_group> group_;               // while a member
    std::shared_ptr<dispatch_source_timer> retry_timer_;  // while a retry is pending
};
