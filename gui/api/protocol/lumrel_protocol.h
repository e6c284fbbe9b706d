// Speaks the service's protocol for one account: sends its requests and hands the replies to its delegate.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>

#include "gui/api/api_log.h"
#include "gui/api/http/http_request_delegate.h"
#include "gui/api/protocol/protocol_delegate.h"
#include "gui/api/protocol/request_type.h"
#include "gui/runtime/dispatch_group.h"

// Always held by a shared pointer. Unless they say otherwise, its operations belong on the delegate's queue.
class LumrelProtocol final : public HTTPRequestDelegate, public std::enable_shared_from_this<LumrelProtocol> {
public:
    // The delegate is held weakly. Throws std::invalid_argument when its API URL is insecure.
    LumrelProtocol(const std::shared_ptr<LumrelProtocolDelegate>& delegate, HostPins host_pins, ApiLog log);

    // Cancels the requests without waiting for them, so it may run anywhere.
    ~LumrelProtocol() override;

    // Either way it cancels the requests and waits for them: never call it on the delegate's queue.
    void set_enabled(bool enabled);

    // Cancels the requests without waiting for them, so it may run anywhere. A reply being read is dropped.
    void cancel_requests();

    // Each ends in one call of the delegate, unless the protocol is disabled or the account has no URL.
    void send_hello();
    void send_login();
    void send_refresh();  // one at a time
    void send_message(int last_displayed_alert_id);
    void send_info(const std::set<std::string>& server_ids);  // none asks for all
    void send_registration_url();
    void send_logout();

    const ServiceDescription& service() const { return service_; }
    bool supports_action(std::string_view action) const;
    std::chrono::seconds update_interval() const { return update_interval_; }  // zero when no server named one
    std::vector<int32_t> reachability_thresholds() const;                      // any thread

private:
    // What must be remembered of a request until its outcome.
    struct RequestRecord {
        std::vector<std::string> server_ids;
        bool redirect_accepted = false;
    };

    // lumrel_protocol_requests.cpp
    std::optional<Credentials> credentials_for(LumrelRequestType type) const;
    void send_request(URLRequest request, LumrelRequestType type, std::vector<std::string> server_ids = {});
    void log_request(const URLRequest& request) const;

    // lumrel_protocol_replies.cpp
    void request_did_succeed(const std::shared_ptr<HTTPRequest>& request, Bytes body, const URLRequest& url_request,
                             const HTTPResponse& response, const UserInfo& user_info) override;
    void request_did_fail(const std::shared_ptr<HTTPRequest>& request, const ErrorPtr& error,
                          const URLRequest& url_request, const UserInfo& user_info) override;
    void request_did_redirect(const std::shared_ptr<HTTPRequest>& request, std::string target) override;
    void log_response(const HTTPResponse& response, std::string_view body) const;
    RequestRecord take_record(const HTTPRequest* request, LumrelRequestType type);
    void deliver_reply(LumrelRequestType type, const nlohmann::json& reply);
    void deliver_info(std::string_view body, RequestRecord record, const HTTPRequest& request);
    void deliver_error(LumrelRequestType type, const ErrorPtr& error, RequestRecord record);

    static constexpr char kRequestTypeKey[] = "requestType";

    const std::weak_ptr<LumrelProtocolDelegate> delegate_;
    const ApiLog log_;
    const std::shared_ptr<dispatch_group> request_group_ = make_dispatch_group();
    std::shared_ptr<dispatch_queue> completion_queue_;

    ServiceDescription service_;
    std::chrono::seconds update_interval_{};
    std::atomic<bool> refresh_in_flight_ = false;

    mutable std::mutex mutex_;  // guards the rest, and keeps starting requests apart from cancelling them
    bool disabled_ = false;
    std::map<const HTTPRequest*, RequestRecord> records_;
    std::vector<int32_t> reachability_thresholds_;
};
