// Reads the reply to INFO: the account's servers and the lists that their connections share.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "gui/api/api_log.h"
#include "gui/api/protocol/replies.h"

// Gives nothing when the program began to quit meanwhile, or once `cancelled` says so: that is asked between
// servers and before each step of checking a rule, so the reading ends soon after. A reply whose rules take too
// much work to check is corrupt data.
std::optional<InfoReply> parse_info_reply(std::string_view body, const std::weak_ptr<ServerOwner>& owner,
                                          const ApiLog& log, const std::function<bool()>& cancelled = {});

// The shortest that any of the servers names; zero when none does.
std::chrono::seconds shortest_update_interval(const Servers& servers);
