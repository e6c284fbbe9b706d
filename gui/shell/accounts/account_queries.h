// What the windows and the dispatcher ask about the accounts. Any thread may call anything.
#pragma once

#include <optional>

#include "gui/shell/accounts/accounts_list.h"
#include "gui/shell/log/log_sharing.h"

// False while the program quits, so that the sign-in sheet does not appear then.
bool has_no_accounts();

// The busiest state of any account: updating, online, logging in, logging out, offline, in this order.
APIServerState accounts_activity();

// These four look only at accounts that are not offline.
bool any_account_in_use();
bool forced_update_active();  // an update that the user asked for
Account first_account_with_update_error();
Account first_suspended_account();

Account find_duplicate_account(const Account& asking, const std::wstring& username, const std::string& identification);

std::vector<std::shared_ptr<Server>> all_active_servers();
bool any_server_connected();
std::shared_ptr<Connection> find_connection_by_id(const std::wstring& qualified_id);

// The last successful update of any account. Up to a day it is current, after three days it is stale.
std::optional<TimeValue> newest_configuration_time();
bool configuration_is_current();
bool configuration_is_stale();

// Of the first account; empty when there is none.
std::wstring account_display_name();
std::wstring account_expiry_text();
std::wstring account_warning_text();

std::vector<provider_share> collect_provider_shares();
