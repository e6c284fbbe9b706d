#include "gui/api/http/http_request.h"

#include "common/utf.h"
#include "common/win32.h"
#include "gui/api/http/easy_handle_pool.h"
#include "gui/api/http/running_requests.h"
#include "gui/api/http/transfer.h"
#include "gui/api/network_environment.h"
#include "gui/runtime/logger.h"
#include "gui/settings/program_settings.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kBaseTimeout = 120s;
constexpr size_t kBodyBytesPerExtraSecond = 16384;

std::atomic<UpstreamProxyProvider> upstream_proxy_provider = nullptr;
std::atomic<bool> requests_terminated = false;

std::string computer_name() {
    wchar_t name[256];
    DWORD length = std::size(name);
    return GetComputerNameW(name, &length) ? common::to_utf8({name, length}) : "";
}

std::optional<UpstreamProxy> first_upstream_proxy() {
    const UpstreamProxyProvider provider = upstream_proxy_provider;
    if (!provider) return std::nullopt;
    const std::vector<UpstreamProxy> proxies = provider();
    if (proxies.empty() || proxies.front().type == UpstreamProxyType::Unspecified) return std::nullopt;
    return proxies.front();
}

std::chrono::seconds default_timeout(const URLRequest& request) {
    const size_t upload_size = request.method() == "POST" ? request.body().size() : 0;
    return kBaseTimeout + std::chrono::seconds(upload_size / kBodyBytesPerExtraSecond);
}

// Only an authenticated server may tell the time.
void note_server_date(const HTTPResponse& response, const ArrivalTime& arrival) {
    const auto date = find_header(response.headers, "date");
    if (!date || !common::equals_ignoring_case(response.url.scheme, "https")) return;
    network_environment().note_server_date(std::string(*date), response.url.host, arrival.wall_ms, arrival.ticks_ms);
}

}  // namespace

void set_upstream_proxy_provider(UpstreamProxyProvider provider) {
    upstream_proxy_provider = provider;
}

std::shared_ptr<HTTPRequest> HTTPRequest::create(URLRequest request, HostPins pins,
                                                 const std::shared_ptr<HTTPRequestDelegate>& delegate,
                                                 UserInfo user_info, std::shared_ptr<dispatch_queue> completion_queue,
                                                 bool upstream_proxy_every_attempt, bool follow_redirects) {
    if (!delegate) std::abort();
    request.set_header("X-Device-Name", computer_name());
    request.set_header("X-Device-ID", settings_get_install_uuid());
    std::shared_ptr<HTTPRequest> created(
        new HTTPRequest(std::move(request), RetryPolicy(std::move(pins), upstream_proxy_every_attempt), delegate,
                        std::move(user_info), std::move(completion_queue), follow_redirects));
    running_requests().add(created);
    return created;
}

HTTPRequest::HTTPRequest(URLRequest request, RetryPolicy retry_policy,
                         const std::shared_ptr<HTTPRequestDelegate>& delegate, UserInfo user_info,
                         std::shared_ptr<dispatch_queue> completion_queue, bool follow_redirects)
    : request_(std::move(request)),
      delegate_(delegate),
      delegate_identity_(delegate.get()),
      user_info_(std::move(user_info)),
      completion_queue_(std::move(completion_queue)),
      follow_redirects_(follow_redirects),
      retry_policy_(std::move(retry_policy)) {}

// From here on exactly one job or one pending retry is responsible for the request, and the last of them settles it.
void HTTPRequest::start(std::shared_ptr<dispatch_group> group) {
    if (requests_terminated) return running_requests().erase(shared_from_this());
    group->enter();
    {
        const std::lock_guard lock(mutex_);
        group_ = std::move(group);
    }
    dispatch_async(get_global_queue(), [self = shared_from_this()] { self->run(); });
}

void HTTPRequest::cancel() {
    const auto self = shared_from_this();
    active_ = false;
    if (take_pending_retry()) settle();
    running_requests().erase(self);
}

void HTTPRequest::cancel_requests_of_delegate(const HTTPRequestDelegate* delegate) {
    for (const auto& request : running_requests().snapshot()) {
        if (request->delegate_identity_ == delegate) request->cancel();
    }
}

void HTTPRequest::terminate_all_requests() {
    requests_terminated = true;
    for (const auto& request : running_requests().snapshot()) request->cancel();
    EasyHandlePool::instance().stop();
}

void HTTPRequest::run() {
    if (!active_) {
        Logger::print(L"HTTP request to %s was invalidated", common::to_wide(request_.url().to_string()).c_str());
        return settle();
    }
    TransferResult result = perform_request(plan_attempt());
    if (!active_) return settle();
    if (result.code != 0) return handle_failed_connection(result);
    handle_successful_connection(std::move(result));
}

TransferPlan HTTPRequest::plan_attempt() {
    TransferPlan plan{
        .request = request_,
        .active = active_,
        .pins = retry_policy_.resolve_pins(),
        .dropped_pins = retry_policy_.dropped_pins(),
        .uses_fallback_dns = retry_policy_.take_fallback_dns(),
        .follows_redirects = follow_redirects_,
        .verbose = verbose_,
        .connect_timeout = connect_timeout_ > 0s ? connect_timeout_ : retry_policy_.connect_timeout(),
        .total_timeout = total_timeout_ > 0s ? total_timeout_ : default_timeout(request_),
    };
    if (proxy_) {
        plan.proxy = *proxy_;
    } else if (const auto upstream = first_upstream_proxy(); upstream && retry_policy_.take_upstream_proxy()) {
        plan.proxy = upstream->address;
        plan.proxy_type = upstream->type;
    }
    return plan;
}

void HTTPRequest::handle_successful_connection(TransferResult result) {
    note_server_date(result.response, result.date_arrival);
    deliver([this, result = std::move(result)](HTTPRequestDelegate& delegate) mutable {
        const auto self = shared_from_this();
        if (result.redirect_target) delegate.request_did_redirect(self, *result.redirect_target);
        if (active_) delegate.request_did_succeed(self, std::move(result.body), request_, result.response, user_info_);
    });
}

void HTTPRequest::handle_failed_connection(const TransferResult& result) {
    if (result.certificate_was_out_of_date) network_environment().note_certificate_clock_failure(request_.url().host);
    if (schedule_retry(result.host_was_unresolved)) return;
    deliver([this, error = make_error(result.code, result.error_text)](HTTPRequestDelegate& delegate) {
        delegate.request_did_fail(shared_from_this(), error, request_, user_info_);
    });
}

bool HTTPRequest::schedule_retry(bool host_was_unresolved) {
    const std::optional<RetryPolicy::Retry> retry = retry_policy_.after_failure(host_was_unresolved);
    if (!retry) return false;
    if (retry->announces_fallback_dns) Logger::print(L"Retrying HTTP request without DNS parameters");

    const std::lock_guard lock(mutex_);
    if (!active_) return false;
    retry_timer_ = start_timer(get_global_queue_shared(), retry->delay, {}, [weak = weak_from_this()] {
        if (const auto self = weak.lock(); self && self->take_pending_retry()) self->run();
    });
    return true;
}

// The timer and a cancellation race for a pending retry; the winner takes the request over.
bool HTTPRequest::take_pending_retry() {
    const std::lock_guard lock(mutex_);
    return std::exchange(retry_timer_, nullptr) != nullptr;
}

void HTTPRequest::deliver(std::function<void(HTTPRequestDelegate&)> report) {
    dispatch_async(*completion_queue_, [self = shared_from_this(), report = std::move(report)] {
        auto delegate = self->delegate_.lock();
        if (delegate && self->active_) report(*delegate);
        self->settle();
        // A delegate's destructor may wait for this queue, so its last reference must not end here.
        dispatch_async(get_global_queue(), [last_reference = std::move(delegate)] {});
    });
}

void HTTPRequest::settle() {
    running_requests().erase(shared_from_this());
    std::unique_lock lock(mutex_);
    const auto group = std::move(group_);
    lock.unlock();
    group->leave();
}
