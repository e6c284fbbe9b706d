// The account as its protocol sees it: the source of the credentials and the receiver of the replies.
#pragma once

#include <memory>
#include <string>

#include "gui/api/protocol/replies.h"
#include "gui/runtime/dispatch_queue.h"

struct Credentials {
    std::string api_url;
    std::wstring username;
    std::wstring password;
    Tokens tokens;
};

// All but the first two operations are called on the completion queue. A null error means success.
class LumrelProtocolDelegate : public ServerOwner {
public:
    virtual std::shared_ptr<dispatch_queue> completion_queue() const = 0;
    virtual Credentials credentials() const = 0;

    virtual void adopt_tokens(Tokens tokens) = 0;
    virtual void adopt_redirect(std::string api_url) = 0;

    virtual void protocol_did_hello(const ErrorPtr& error) = 0;
    virtual void protocol_did_message(const MessageReply& reply) = 0;
    virtual void protocol_did_login(const ErrorPtr& error) = 0;  // after LOGIN and after REFRESH
    virtual void protocol_did_info(InfoReply reply) = 0;
    virtual void protocol_did_registration_url(std::string url, const ErrorPtr& error) = 0;
    virtual void protocol_did_logout(const ErrorPtr& error) = 0;  // success is code 0 here
};
