// Logging accounts out, with bounded waits.
#pragma once

#include "gui/shell/accounts/accounts_list.h"

// These two return at once and ignore null. Afterwards the account is gone from the list and the settings.
void log_out_account(const Account& account);  // disconnects first, and the next sign-in tries another API host
void forget_account(const Account& account);   // drops the remembered password too

// For the reset, which erases the settings itself. Blocks for up to a minute.
void log_out_all_accounts();
