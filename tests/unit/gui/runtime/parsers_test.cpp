#include <gtest/gtest.h>

#include "common/valid_names.h"
#include "gui/runtime/retry_after.h"
#include "gui/runtime/sharing_choice.h"
#include "gui/runtime/suspension.h"

namespace {

TEST(RetryAfter, IsAPositiveNumberOfAtMostADay) {
    const std::pair<const char*, uint32_t> cases[] = {
        {" 120\t", 120}, {"+5", 5}, {"99999999999999999999", 86'400},     {"-5", 0}, {"+", 0}, {"", 0},
        {"1 2", 0},      {"5s", 0}, {"Sun, 06 Nov 1994 08:49:37 GMT", 0},
    };
    for (const auto& [text, seconds] : cases) EXPECT_EQ(parse_retry_after_seconds(text), seconds) << text;
    EXPECT_EQ(retry_after_for_429(429, 20, 10), 20u);
    EXPECT_EQ(retry_after_for_429(429, 10, 700'000), 86'400u);
    EXPECT_EQ(retry_after_for_429(503, 10, 20), 0u);
}

TEST(Suspension, UnknownReasonsCountAsOther) {
    EXPECT_EQ(parse_suspension_reason(" BitTorrent\t"), SuspensionReason::bittorrent);
    EXPECT_EQ(parse_suspension_reason(""), SuspensionReason::other);
    EXPECT_EQ(parse_suspension_reason(std::nullopt), SuspensionReason::none);
    EXPECT_STREQ(suspension_reason_name(SuspensionReason::none), "none");
    EXPECT_STREQ(suspension_reason_name(SuspensionReason{9}), "other");
    EXPECT_STREQ(suspension_reason_message_code(SuspensionReason::device_limit), "V34A6A");
    EXPECT_STREQ(suspension_reason_message_code(SuspensionReason::none), "V34A6C");
}

TEST(Suspension, TheServersTextIsMadeSafeToShow) {
    const auto message = [](const std::string& text) {
        return format_suspension_message(text, SuspensionReason::invoice_overdue);
    };
    EXPECT_EQ(message("\t Pay\r\n\x7F€now! "), "Pay now!");
    EXPECT_EQ(message(" \n€"), "Your account is suspended because an invoice is overdue.");
    EXPECT_EQ(message(std::string(200, 'x')), std::string(140, 'x'));
    EXPECT_EQ(message(std::string(139, 'x') + " y"), std::string(139, 'x'));
}

TEST(ValidNames, AFileNameCannotLeaveItsFolderOrNameADevice) {
    for (const char* name : {"1A2B.json", "my file-1_x", ".hidden", "COM0", "console.txt"}) {
        EXPECT_TRUE(common::is_valid_file_name(name)) << name;
    }
    for (const char* name : {"", ".", "..", "a.", " a", "a ", "..\\a", "a/b", "c:a", "a*", "ü", "nul", "Com1.a.b"}) {
        EXPECT_FALSE(common::is_valid_file_name(name)) << name;
    }
    EXPECT_TRUE(common::is_valid_file_name(std::string(255, 'a')));
    EXPECT_FALSE(common::is_valid_file_name(std::string(256, 'a')));
    EXPECT_FALSE(common::is_valid_label("a b", 10));
}

TEST(SharingChoice, FallsBackFromTheSavedAddressToAnyInterface) {
    const SharingInterface interfaces[] = {
        {"down", {}, {}}, {"wifi", {"10.0.0.2", "10.0.0.3"}, {"fd00::2"}}, {"cable", {}, {"fd00::9"}}};
    const struct {
        const char *default_name, *saved_name, *saved_address, *choice;
        int reason;
    } cases[] = {
        {"cable", "wifi", "fd00::2", "wifi fd00::2", 1},
        {"cable", "wifi", "10.9.9.9", "wifi 10.0.0.2", 2},
        {"cable", "default", "10.0.0.3", "cable fd00::9", 3},
        {"down", "", "", "wifi 10.0.0.2", 3},
        {"cable", "down", "", "cable fd00::9", 4},
        {"", "WIFI", "10.0.0.3", "wifi 10.0.0.2", 4},
    };
    for (const auto& each : cases) {
        const auto choice = choose_sharing_address(interfaces, each.default_name, each.saved_name, each.saved_address);
        EXPECT_EQ(choice.interface_name + " " + choice.address, each.choice);
        EXPECT_EQ(choice.reason, SharingChoiceReason{each.reason}) << each.choice;
    }
    EXPECT_EQ(choose_sharing_address({interfaces, 1}, "down", "down", "").reason, SharingChoiceReason::no_interface);
}

}  // namespace
