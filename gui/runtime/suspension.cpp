#include "gui/runtime/suspension.h"

#include <algorithm>
#include <array>

#include "common/text.h"

namespace {

constexpr size_t kLongestMessage = 140;

struct ReasonTexts {
    SuspensionReason reason;
    const char* name;
    const char* message_code;
    const char* sentence;
};

constexpr std::array<ReasonTexts, 5> kReasons = {{
    {SuspensionReason::invoice_overdue, "invoice_overdue", "V34A67",
     "Your account is suspended because an invoice is overdue."},
    {SuspensionReason::bittorrent, "bittorrent", "V34A68", "Your account is suspended because of BitTorrent use."},
    {SuspensionReason::terms_of_service, "terms_of_service", "V34A69",
     "Your account is suspended because of a breach of the terms of service."},
    {SuspensionReason::device_limit, "device_limit", "V34A6A",
     "Your account is suspended because it is used on too many devices."},
    {SuspensionReason::other, "other", "V34A6C", "Your account is suspended."},
}};

const ReasonTexts& texts_of(SuspensionReason reason) {
    const auto found = std::ranges::find(kReasons, reason, &ReasonTexts::reason);
    return found == kReasons.end() ? kReasons.back() : *found;
}

}  // namespace

SuspensionReason parse_suspension_reason(std::optional<std::string_view> text) {
    if (!text) return SuspensionReason::none;
    for (const ReasonTexts& texts : kReasons) {
        if (common::equals_ignoring_case(common::trim(*text, " \t"), texts.name)) return texts.reason;
    }
    return SuspensionReason::other;
}

const char* suspension_reason_name(SuspensionReason reason) {
    return reason == SuspensionReason::none ? "none" : texts_of(reason).name;
}

const char* suspension_reason_message_code(SuspensionReason reason) {
    return texts_of(reason).message_code;
}

std::string format_suspension_message(std::string_view server_text, SuspensionReason reason) {
    std::string message;
    bool blank_pending = false;
    for (const char character : server_text) {
        if (character < '!' || character > '~') {
            blank_pending = !message.empty();
            continue;
        }
        if (message.size() + (blank_pending ? 2 : 1) > kLongestMessage) break;
        if (blank_pending) message += ' ';
        message += character;
        blank_pending = false;
    }
    return message.empty() ? texts_of(reason).sentence : message;
}
