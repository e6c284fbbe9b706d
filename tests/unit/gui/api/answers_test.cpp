// What becomes of an answer before a reader sees it: statuses, redirects, corrupt bodies and the raw log.
#include "gui/api/protocol/api_url.h"
#include "gui/api/protocol/raw_log.h"
#include "gui/api/protocol/reply_reading.h"
#include "gui/api/protocol/status_error.h"
#include "tests/unit/gui/api/api_fixture.h"

namespace {

class Answers : public ApiTest {
protected:
    ErrorPtr error_for(int status, HTTPHeaders headers = {}, bool redirect_accepted = false) {
        return error_for_status({.status = status, .headers = std::move(headers)}, LumrelRequestType::HELLO,
                                redirect_accepted, log);
    }
};

TEST_F(Answers, EachStatusHasItsError) {
    const std::string long_url = "https://a.example/Logins?T=" + std::string(200, 'X');
    const std::pair<ErrorPtr, std::string> cases[] = {
        {error_for(403, {{"X-Suspension-Reason", "BITTORRENT "}}),
         "57: Your account is suspended because of BitTorrent use."},
        {error_for(403, {{"x-suspension-reason", ""}, {"X-Status-Reason", "Call\tUs"}}), "57: Call Us"},
        {error_for(403, {{"X-Status-Reason", "User Forbidden"}}),
         "403: Please verify you've entered a valid username/password combination"},
        {error_for(403, {{"X-Status-Reason", std::string(200, 'A')}}), "403: " + std::string(140, 'a')},
        {error_for(403), "400: API server returned error code 403"},
        {error_for(410, {{"X-Version-Too-Old", "Get 2.0"}}), "410: get 2.0"},
        {error_for(429, {{"X-Login-Cleanup-URL", long_url}}), "429: " + long_url},
        {error_for(308), "56: API server returned error code 308 with a redirect that is not allowed"},
        {error_for(308, {}, true), "301: API server returned error code 308"},
        {error_for(303, {}, true), "307: API server returned error code 303"},
        {error_for(304, {}, true), "400: API server returned error code 304"},
        {error_for(204), "400: API server returned error code 204"},
        {error_for(599), "500: API server returned internal error code 599"},
    };
    for (const auto& [error, expected] : cases) EXPECT_EQ(outcome(error), expected);
    EXPECT_EQ(cases[0].first->suspension_reason, SuspensionReason::bittorrent);
    EXPECT_EQ(cases[1].first->suspension_reason, SuspensionReason::other);
    EXPECT_EQ(test::log_text(), "");
}

TEST_F(Answers, RetryAfterIsCarriedAndMissingHeadersAreLogged) {
    EXPECT_EQ(error_for(429, {{"Retry-After", "120"}})->retry_after_seconds, 120u);
    error_for(429);
    error_for(410);
    EXPECT_EQ(test::log_text(),
              "API server asks to retry after 120 seconds [Retry-After]\n"
              "Error 429, but no x-login-cleanup-url provided\n"
              "Error 410, but no x-version-too-old provided\n");
}

TEST_F(Answers, PlainHttpIsForThisComputerOnly) {
    for (const char* url :
         {"", "HTTPS://a.example", "http://LOCALHOST:8080/api", "http://127.0.0.1", "http://[::1]?x"}) {
        EXPECT_FALSE(is_insecure_api_url(url)) << url;
    }
    for (const char* url : {"http://a.example", "http://localhosts", "http://localhost:80@a.example/", "a.example",
                            "http://@localhost/", "http://a.example#@localhost", "http://127.0.0.1.a.example/",
                            "http://localhost\\@a.example/", "ftp://localhost/", "http:x//localhost/"}) {
        EXPECT_TRUE(is_insecure_api_url(url)) << url;
    }
    EXPECT_EQ(redirected_api_url("http://localhost/a", "http://localhost/b?c#d", log), "http://localhost/b");
    EXPECT_EQ(redirected_api_url("http://localhost/a", "http://a.example/", log), std::nullopt);
    EXPECT_EQ(redirected_api_url("https://a.example/", "http://localhost/", log), std::nullopt);
}

TEST_F(Answers, ABodyMustBeOneObject) {
    nlohmann::json document;
    EXPECT_EQ(parse_reply_document(std::string("{}\0\0", 4), document), nullptr);

    const std::pair<std::string, std::string> excerpts[] = {
        {"", ""},
        {"[]", "[]"},
        {"{} x", "{} x"},
        {std::string(300, 'x'), std::string(256, 'x') + "..."},
        {R"({"access_token":"abc","refresh_token":"de)", R"({"access_token":"***","refresh_token":"***)"},
    };
    for (const auto& [body, excerpt] : excerpts) {
        EXPECT_EQ(outcome(parse_reply_document(body, document)),
                  "48: API server returned corrupt data (could not be parsed as json): '" + excerpt + "'");
    }
}

TEST_F(Answers, SecretsAreMaskedAndTheRestIsKept) {
    const std::pair<const char*, const char*> cases[] = {
        {"grant_type=password&password=p%26w&action=login", "grant_type=password&password=***&action=login"},
        {R"({"user": "u", "password" : "a\"b\\", "id": 1})", R"({"user": "u", "password" : "***", "id": 1})"},
        {R"({"password": 1234, "data": {"x": 1}})", R"({"password": ***, "data": {"x": 1}})"},
        {R"({'refresh_token': 'a b'})", R"({'refresh_token': '***'})"},
        {R"({"key": "remote", "value": "h:1 password=p x=y"})",
         R"({"key": "remote", "value": "h:1 password=*** x=y"})"},
        {R"({"key": "altdest", "value": "t:https://u:p@h:1/"})", R"({"key": "altdest", "value": "***"})"},
        {R"({"key": "<key>", "value": "-----\nAAAA"})", R"({"key": "<key>", "value": "***"})"},
        {R"({"key": "{\"id\": \"uuid\"}"})", R"({"key": "***"})"},
    };
    for (const auto& [text, masked] : cases) EXPECT_EQ(mask_secrets(text), masked);
}

}  // namespace
