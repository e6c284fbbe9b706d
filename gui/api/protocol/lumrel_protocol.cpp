#include "gui/api/protocol/lumrel_protocol.h"

#include <algorithm>
#include <stdexcept>

#include "common/win32.h"
#include "gui/api/http/http_request.h"
#include "gui/api/protocol/api_url.h"

LumrelProtocol::LumrelProtocol(const std::shared_ptr<LumrelProtocolDelegate>& delegate, HostPins host_pins, ApiLog log)
    : delegate_(delegate), log_(log), service_{.host_pins = std::move(host_pins)} {
    if (!delegate) {
        OutputDebugStringW(L"No protocol delegate provided\n");
        std::abort();
    }
    completion_queue_ = delegate->completion_queue();

    const std::string api_url = delegate->credentials().api_url;
    if (is_insecure_api_url(api_url)) {
        log_.failure("Rejecting insecure (non-https) API server URL %s", api_url.c_str());
        throw std::invalid_argument("Non-secure connections are not allowed");
    }
}

LumrelProtocol::~LumrelProtocol() {
    cancel_requests();
}

void LumrelProtocol::cancel_requests() {
    HTTPRequest::cancel_requests_of_delegate(this);
}

void LumrelProtocol::set_enabled(bool enabled) {
    std::unique_lock lock(mutex_);
    disabled_ = !enabled;
    HTTPRequest::cancel_requests_of_delegate(this);
    lock.unlock();

    request_group_->wait();

    lock.lock();
    records_.clear();
    refresh_in_flight_ = false;
}

bool LumrelProtocol::supports_action(std::string_view action) const {
    return std::ranges::count(service_.supported_actions, common::lower(action)) > 0;
}

std::vector<int32_t> LumrelProtocol::reachability_thresholds() const {
    const std::lock_guard lock(mutex_);
    return reachability_thresholds_;
}
