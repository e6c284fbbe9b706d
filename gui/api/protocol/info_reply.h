// Reads the reply to INFO: the account's servers and the lists that their connections share.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "gui/api/api_log.h"
#include "gui/api/protocol/replies.h"

// Gives nothing when the program began to quit meanwhile.
std::optional<InfoReply> parse_info_reply(std::string_view body, const std::weak_ptr<ServerOwner>& owner,
                                          const ApiLog& log);

// The shortest that any of the servers names; zero when none does.
std::chrono::seconds shortest_update_interval(const Servers& servers);
