// Mails the log to a provider through mailbag.
#pragma once

#include <string>
#include <vector>

#include "common/win32.h"

struct provider_share {
    std::wstring name;
    std::wstring address;
};

// Lets the user choose the provider; the mail is then composed in the background.
void show_log_share_menu(HWND owner, const std::vector<provider_share>& shares);
