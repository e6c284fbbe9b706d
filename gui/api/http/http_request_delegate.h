// The receiver of an HTTP request's outcome.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "gui/api/error.h"
#include "gui/api/http/http_response.h"
#include "gui/api/http/url_request.h"

class HTTPRequest;

// Whatever a request's creator wants to get back with the outcome.
using UserInfo = std::map<std::string, int64_t>;

// Called on the request's completion queue: with success or failure once, or never when it was cancelled.
class HTTPRequestDelegate {
public:
    virtual ~HTTPRequestDelegate() = default;

    // An answer arrived, whatever its status.
    virtual void request_did_succeed(const std::shared_ptr<HTTPRequest>& request, Bytes body,
                                     const URLRequest& url_request, const HTTPResponse& response,
                                     const UserInfo& user_info) = 0;

    // The last attempt brought no answer.
    virtual void request_did_fail(const std::shared_ptr<HTTPRequest>& request, const ErrorPtr& error,
                                  const URLRequest& url_request, const UserInfo& user_info) = 0;

    // The answer names a target that the request does not follow itself; request_did_succeed comes next.
    virtual void request_did_redirect(const std::shared_ptr<HTTPRequest>& /*request*/, std::string /*target*/) {}
};
