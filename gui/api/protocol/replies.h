// What the API server's replies bring, once they are read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/api/error.h"
#include "gui/api/http/url_request.h"
#include "gui/api/protocol/message_alert.h"
#include "gui/settings/model/server.h"

using Servers = std::vector<std::shared_ptr<Server>>;

// From HELLO.
struct ServiceDescription {
    std::vector<std::string> supported_actions;  // in lower case
    std::string identification;
    std::wstring title;
    std::wstring contact;
    std::string hash_name;
    std::string salt;
    HostPins host_pins;
};

// From LOGIN and REFRESH.
struct Tokens {
    std::string access_token;
    std::string refresh_token;
};

struct MessageReply {
    MessageAlerts alerts;
    int64_t expiry_date = 0;  // seconds since 1970; 0 for unknown
    ErrorPtr error;
};

// An error may come with servers: those that could be read. The global lists are whole or empty.
struct InfoReply {
    Servers servers;
    GlobalProperties global_properties;
    GlobalSecrets global_secrets;
    std::vector<int32_t> reachability_thresholds;  // three, or none
    std::vector<std::string> requested_server_ids;
    ErrorPtr error;
};
