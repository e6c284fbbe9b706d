// Mails the log to a provider through mailbag.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/win32.h"

struct provider_share {
    std::wstring name;
    std::wstring address;
};

// Lets the user choose the provider; the mail is then composed in the background. When no mail program takes it, a
// box tells the user where the log files are, so that they can be attached by hand.
void show_log_share_menu(HWND owner, const std::vector<provider_share>& shares);

// From mailbag's exit code and output: no mail program took the message, though the user did not cancel it.
bool mail_was_not_taken(uint32_t mailbag_exit_code, const std::wstring& output);
