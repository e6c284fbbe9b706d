#include "gui/api/protocol/account_replies.h"

#include "tests/unit/gui/api/api_fixture.h"

namespace {

using nlohmann::json;
using AccountReplies = ApiTest;

const json kHello = R"({
    "protoversion": "2017.07", "action": "hello", "actions": ["Message", "INFO"], "identification": "id",
    "title": "Mörvane", "contact": "help@a.example", "authentication": {"hash": "sha1", "salt": "s"},
    "alt": [{"b": "2", "a": "1"}]})"_json;

const json kLogin = R"({
    "protoversion": "2017.07", "action": "login", "access_token": "", "token_type": "Bearer",
    "refresh_token": "r"})"_json;

const json kMessage = R"({
    "protoversion": "2017.07", "action": "message", "account": {"expiry_date": 1700000000},
    "alerts": [{"id": " 12abc", "type": "WARNING", "title": "t", "content": ""},
               {"id": 13, "type": "info", "title": "t", "content": "c"}]})"_json;

TEST_F(AccountReplies, HelloDescribesTheServiceAndKeepsWhatItOmits) {
    ServiceDescription service;
    ASSERT_EQ(parse_hello_reply(kHello, service), nullptr);
    json bare = kHello;
    for (const char* key : {"contact", "authentication", "alt"}) bare.erase(key);
    ASSERT_EQ(parse_hello_reply(bare, service), nullptr);

    EXPECT_EQ(service.supported_actions, (std::vector<std::string>{"message", "info"}));
    EXPECT_EQ(service.title, L"Mörvane");
    EXPECT_EQ(service.contact, L"help@a.example");
    EXPECT_EQ(service.hash_name + service.salt, "sha1s");
    EXPECT_EQ(service.host_pins, (HostPins{{"a", "1"}, {"b", "2"}}));
}

TEST_F(AccountReplies, EachFaultOfHelloHasItsError) {
    const std::string thirty = json(std::vector<std::string>(30)).dump();
    const std::string thirty_one = json(std::vector<std::string>(31)).dump();
    const Fault faults[] = {
        {{"/protoversion", "2017.07"}, "1: unsupported protocol version: (missing) [HELLO]"},
        {{"/protoversion", R"("2018")"}, "1: unsupported protocol version: 2018 [HELLO]"},
        {{"/action", R"("Hello")"}, "2: expected action to be set to 'hello' [HELLO]"},
        {{"/actions", "{}"}, "1000: expected an array of supported actions [HELLO]"},
        {{"/actions", thirty.c_str()}, ""},
        {{"/actions", thirty_one.c_str()}, "1004: the number of supported actions cannot exceed 30 [HELLO]"},
        {{"/actions/1", "1"}, "1002: actions must be strings [HELLO]"},
        {{"/identification", nullptr}, "52: expected identification string to be set [HELLO]"},
        {{"/title", R"("")"}, "53: expected title string to be set [HELLO]"},
        {{"/authentication/hash", R"("SHA1")"}, "1003: hash must be either sha1, sha256, sha512, md5, or none [HELLO]"},
        {{"/alt", "null"}, "1006: alt must be an array of objects [HELLO]"},
        {{"/alt/0", "[]"}, "1007: alt must consist of an array of objects [HELLO]"},
        {{"/alt/0/a", "1"}, "1008: alt objects must consist of string:string [HELLO]"},
    };
    for (const auto& [change, expected] : faults) {
        ServiceDescription service;
        EXPECT_EQ(outcome(parse_hello_reply(changed(kHello, change), service)), expected);
    }
}

TEST_F(AccountReplies, TokensChangeOnlyWithAWhollyGoodReply) {
    const Fault faults[] = {
        {{"/access_token", nullptr}, "4000: invalid access token"},
        {{"/access_token", R"("a\r\nX-Evil: 1")"}, "4000: invalid access token"},
        {{"/token_type", nullptr}, "4001: invalid token type ''"},
        {{"/refresh_token", "1"}, "4002: invalid refresh token"},
    };
    Tokens tokens{"old", "old"};
    for (const auto& [change, expected] : faults) {
        EXPECT_EQ(outcome(parse_login_reply(changed(kLogin, change), tokens)), expected);
    }
    EXPECT_EQ(outcome(parse_refresh_reply(kLogin, tokens)), "2: expected action to be set to 'refresh' [REFRESH]");
    EXPECT_EQ(tokens.access_token + tokens.refresh_token, "oldold");

    EXPECT_EQ(parse_login_reply(kLogin, tokens), nullptr);
    EXPECT_EQ(tokens.access_token + tokens.refresh_token, "r");
}

TEST_F(AccountReplies, MessageBringsAlertsOrItsError) {
    const MessageReply reply = parse_message_reply(kMessage, log);
    ASSERT_EQ(reply.alerts.size(), 2u);
    EXPECT_EQ(reply.alerts[0]->id(), 12);
    EXPECT_EQ(reply.alerts[0]->type(), "warning");

    const Fault faults[] = {
        {{"/alerts", "{}"}, ""},
        {{"/alerts/1", "1"}, "54: invalid alert object [MESSAGE]"},
        {{"/alerts/1/id", "3.5"}, "54: alert object is missing an ID [MESSAGE]"},
        {{"/alerts/1/type", R"("note")"}, "54: alert object is missing proper type value [MESSAGE]"},
        {{"/alerts/1/title", nullptr}, "54: alert object is missing a title [MESSAGE]"},
        {{"/alerts/1/content", "null"}, "54: alert object is missing content [MESSAGE]"},
        {{"/account", "[]"}, "54: account oject is missing [MESSAGE]"},
        {{"/account/expiry_date", nullptr}, "54: valid account expiry date is missing [MESSAGE]"},
    };
    for (const auto& [change, expected] : faults) {
        EXPECT_EQ(outcome(parse_message_reply(changed(kMessage, change), log).error), expected);
    }
}

TEST_F(AccountReplies, AnUnreadableExpiryDateIsUnknown) {
    const std::string bottomless = std::string(200'000, '[') + std::string(200'000, ']');
    const std::pair<const char*, int64_t> dates[] = {
        {"1700000000", 1700000000}, {R"("1970-01-02")", 86400}, {R"("soon")", 0}, {bottomless.c_str(), 0}};
    for (const auto& [text, seconds] : dates) {
        const MessageReply reply = parse_message_reply(changed(kMessage, {"/account/expiry_date", text}), log);
        EXPECT_EQ(reply.error, nullptr);
        EXPECT_EQ(reply.expiry_date, seconds);
    }
    EXPECT_TRUE(test::log_contains("Expiry date \"soon\" not valid, taken as unknown [MESSAGE]"));
}

TEST_F(AccountReplies, OnlyAWebAddressIsARegistrationUrl) {
    json reply = {{"protoversion", "2017.07"}, {"action", "registrationurl"}};
    std::string url;
    EXPECT_EQ(outcome(parse_registration_url_reply(reply, url)), "2000: expected url to be a string [REGISTRATIONURL]");
    for (const std::string offered : {"http://a", "https://a", "https://", "file://a", "HTTP://a"}) {
        reply["url"] = offered;
        EXPECT_EQ(parse_registration_url_reply(reply, url), nullptr);
        EXPECT_EQ(url, offered.starts_with("http") && offered.ends_with("a") ? offered : "");
    }
}

TEST_F(AccountReplies, AWarningReturnsDailyAndTheOthersNever) {
    constexpr TimeValue kDay = 86400 * kTimeValuesPerSecond;
    MessageAlert warning(1, "", "", "warning");
    warning.set_displayed(kDay);
    EXPECT_FALSE(warning.should_display(2 * kDay));
    EXPECT_TRUE(warning.should_display(2 * kDay + 1));
    warning.set_dismissed(true);
    EXPECT_FALSE(warning.should_display(9 * kDay));

    MessageAlert info(2, "", "", "info");
    info.set_dismissed(true);
    EXPECT_TRUE(info.should_display(kDay));
    info.set_displayed(kDay);
    EXPECT_FALSE(info.should_display(9 * kDay));
}

}  // namespace
