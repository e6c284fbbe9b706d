// Reads the replies to HELLO, LOGIN, REFRESH, MESSAGE and REGISTRATIONURL.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "gui/api/api_log.h"
#include "gui/api/protocol/replies.h"

// Changes what the reply names, up to its first fault.
ErrorPtr parse_hello_reply(const nlohmann::json& reply, ServiceDescription& service);

// These change the tokens only when the whole reply is good.
ErrorPtr parse_login_reply(const nlohmann::json& reply, Tokens& tokens);
ErrorPtr parse_refresh_reply(const nlohmann::json& reply, Tokens& tokens);

MessageReply parse_message_reply(const nlohmann::json& reply, const ApiLog& log);

// A URL that is not a web address is no error, but is not taken.
ErrorPtr parse_registration_url_reply(const nlohmann::json& reply, std::string& url);
