// What the readers of an INFO reply's servers and connections share.
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "gui/api/api_log.h"
#include "gui/api/protocol/replies.h"
#include "gui/settings/model/regex_match.h"

inline constexpr size_t kMaxIdLength = 30;
inline constexpr int kMaxNameLength = 50;

struct InfoContext {
    InfoReply& reply;  // has its global lists already, and takes the errors of skipped connections
    const std::weak_ptr<ServerOwner>& owner;
    const ApiLog& log;
    MatchBudget& rule_checks;  // what the rules of the whole reply may cost
};

// Both reject faults as reply_reading.h describes. A server without connections gives null.
std::shared_ptr<Server> parse_server(const nlohmann::json& object, const InfoContext& context);
std::shared_ptr<Connection> parse_connection(const nlohmann::json& object, const std::shared_ptr<Server>& server,
                                             const InfoContext& context);
