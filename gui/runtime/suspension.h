// Why an account is suspended: the API server's names for it, and what the user is told.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Any further value counts as `other`.
enum class SuspensionReason {
    none = 0,
    invoice_overdue = 1,
    bittorrent = 2,
    terms_of_service = 3,
    device_limit = 4,
    other = 5,
};

// No text gives `none`; an unknown or empty text gives `other`.
SuspensionReason parse_suspension_reason(std::optional<std::string_view> text);

const char* suspension_reason_name(SuspensionReason reason);
const char* suspension_reason_message_code(SuspensionReason reason);

// The server's text reduced to at most 140 printable ASCII characters, or the reason's own sentence without any.
std::string format_suspension_message(std::string_view server_text, SuspensionReason reason);
