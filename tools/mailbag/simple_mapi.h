// Hands a mail to Simple MAPI, in wide text where Windows offers that.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/handle.h"

namespace mailbag {

struct Mail {
    std::optional<std::wstring> recipient;
    std::wstring subject;
    std::wstring body;
    std::vector<std::wstring> attachments;
};

// MAPI's status, or nothing when the library cannot send. The mail must have a recipient.
std::optional<ULONG> send_mail(HMODULE mapi, const Mail& mail);

}  // namespace mailbag
