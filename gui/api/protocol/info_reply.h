// Reads the reply to INFO: the account's servers and the lists that their connections share.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

#include "gui/api/api_log.h"
#include "gui/api/protocol/replies.h"
#include "gui/settings/model/regex_match.h"

// What checking the rules of one reply may cost, in the matcher's steps (regex_cost.h): about two and a half
// seconds of matching. A provider's reply of 1,000 servers with three connections each, each connection with four
// rules that check lists of addresses, host names and ports, takes less than a tenth of it (6.9 million); a reply
// built to hold the client is stopped within it however its rules are slow.
inline constexpr uint64_t kReplyRuleCheckSteps = 70'000'000;

// Behind the count, the processor time that the reading's thread may spend from the first of the reply's rules on:
// the whole budget takes 2.2 to 2.5 s at the pace of the shape that the steps are reckoned by, so a computer three
// times slower still spends it within the ceiling, and a kind of work that the count does not know holds the reading
// no longer than the ceiling and one compile. Reached, the reply is refused as a spent budget refuses it.
inline constexpr std::chrono::seconds kReplyRuleCheckCeiling{8};

// Gives nothing when the program began to quit meanwhile, or once `cancelled` says so: that is asked between
// servers and often while a rule is checked, so the reading ends soon after. A reply whose rules take more work to
// check than a reply may is refused whole, as corrupt data is.
std::optional<InfoReply> parse_info_reply(std::string_view body, const std::weak_ptr<ServerOwner>& owner,
                                          const ApiLog& log, const std::function<bool()>& cancelled = {});

// The same, with the rules paid from `rule_checks`, whose cancel is asked as `cancelled` is above.
std::optional<InfoReply> parse_info_reply(std::string_view body, const std::weak_ptr<ServerOwner>& owner,
                                          const ApiLog& log, MatchBudget& rule_checks);

// What the user is shown when the rules of a reply take more work than a reply may.
ErrorPtr too_costly_rules_error();

// The shortest that any of the servers names; zero when none does.
std::chrono::seconds shortest_update_interval(const Servers& servers);
