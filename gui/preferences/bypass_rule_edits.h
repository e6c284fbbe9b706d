// The user's changes to the stored bypass rules, with the questions that they raise. The page is refreshed afterwards.
#pragma once

#include "common/bypass/rule.h"

// Asks at once, so it belongs in a main-queue job. False when the rule was not stored.
bool add_bypass_rule(const BypassRule& rule);

// These leave their questions and windows to a main-queue job.
void change_bypass_vpn(bool on);
void modify_bypass_rule(const BypassRule& rule);
void remove_bypass_rule(const BypassRule& rule);
