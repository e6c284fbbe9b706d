#include <gtest/gtest.h>

#include "gui/api/http/response_head.h"
#include "gui/api/http/retry_policy.h"
#include "gui/api/http/url.h"

namespace {

using namespace std::chrono_literals;
using Retry = RetryPolicy::Retry;

TEST(URL, IsCutIntoItsParts) {
    const struct {
        const char* text;
        const char* parts;
        const char* written;
    } cases[] = {
        {"https://h", "|h|443|/||", "https://h/"},
        {"http://h:80/a", "|h|80|/a||", "http://h:80/a"},
        {"ftp://h/x", "|h|80|/x||", "ftp://h:80/x"},
        {"http://u@[::1]:8080/p?q=1#f", "u|[::1]|8080|/p|q=1|f", "http://u@[::1]:8080/p?q=1#f"},
        {"http://h?x", "|h|80|/|x|", "http://h/?x"},
        {"https://h?next=/a@b", "|h|443|/|next=/a@b|", "https://h/?next=/a@b"},
        {"https://h#/a", "|h|443|/||/a", "https://h/#/a"},
        {"https://h/p#f?x", "|h|443|/p||f?x", "https://h/p#f?x"},
    };
    for (const auto& [text, parts, written] : cases) {
        const URL url(text);
        const std::vector found{url.userinfo, url.host, std::to_string(url.port), url.path, url.query, url.fragment};
        EXPECT_EQ(common::join(found, "|"), parts);
        EXPECT_EQ(url.to_string(), written);
    }
}

TEST(URL, RefusesWhatIsNone) {
    for (const char* text : {"", "h/p", "http:", "http:/h", "http://h:0", "http://h:65536", "http://h:8x",
                             "http://h:", "http://h:4294967376", "http://[::1/"}) {
        EXPECT_FALSE(URL(text).valid) << text;
        EXPECT_EQ(URL(text).to_string(), "");
    }
}

TEST(RetryPolicy, TriesTwiceUnlessToldOtherwise) {
    RetryPolicy policy({}, false);
    policy.set_retries(0);
    EXPECT_EQ(policy.connect_timeout(), 10s);
    EXPECT_EQ(policy.after_failure(false), Retry{5s});
    EXPECT_EQ(policy.connect_timeout(), 15s);
    EXPECT_EQ(policy.after_failure(false), std::nullopt);

    RetryPolicy patient({}, false);
    patient.set_retries(3);
    int attempts = 1;
    while (patient.after_failure(false)) ++attempts;
    EXPECT_EQ(attempts, 4);
}

TEST(RetryPolicy, GivesThePublicNameServersOneFreeAttempt) {
    RetryPolicy policy({}, false);
    EXPECT_FALSE(policy.take_fallback_dns());
    EXPECT_EQ(policy.after_failure(true), (Retry{1s, true}));
    EXPECT_TRUE(policy.take_fallback_dns());
    EXPECT_EQ(policy.after_failure(true), Retry{5s});
    EXPECT_FALSE(policy.take_fallback_dns());
    EXPECT_EQ(policy.after_failure(true), std::nullopt);
}

TEST(RetryPolicy, GrantsOneFreeAttemptAfterAProxyAndPins) {
    for (const bool proxy_every_attempt : {false, true}) {
        RetryPolicy policy({{"h", "192.0.2.1"}}, proxy_every_attempt);
        policy.set_retry_without_pins(true);
        EXPECT_TRUE(policy.take_upstream_proxy());
        EXPECT_EQ(policy.after_failure(false), Retry{1s});
        EXPECT_EQ(policy.take_upstream_proxy(), proxy_every_attempt);
        EXPECT_TRUE(policy.resolve_pins().empty());
        EXPECT_EQ(policy.after_failure(false), Retry{5s});
        EXPECT_EQ(policy.after_failure(false), std::nullopt);
    }
}

ResponseHead head_of(std::string_view text) {
    ResponseHead head;
    for (const std::string_view line : common::split(text, '|')) head.add_line(std::string(line) + "\r\n");
    return head;
}

TEST(ResponseHead, KeepsTheFirstValuesOfTheLastAnswer) {
    const ResponseHead head = head_of("HTTP/1.1 100 Continue|A: 1||HTTP/1.1 200 OK|Date: 10:30 |Date: 11:00|");
    EXPECT_EQ(head.status_line, "HTTP/1.1 200 OK");
    EXPECT_EQ(head.headers, (HTTPHeaders{{"Date", "10:30"}}));
}

TEST(ResponseHead, KnowsWhetherABrokenAnswerWasWhole) {
    const std::pair<const char*, bool> after_five_bytes[] = {
        {"HTTP/1.1 200 OK|content-length: 5|", true},
        {"HTTP/1.1 200 OK|Content-Length: 6|", false},
        {"HTTP/1.0 200 OK|", true},
        {"HTTP/1.1 200 OK|Server: cut in the head", false},
        {"HTTP/1.1 200 OK|Transfer-Encoding: chunked|Content-Length: 5|", false},
        {"HTTP/2 200 OK|", false},
        {"HTTP/1.1 100 Continue|", false},
        {"HTTP/1.1 302 Found|", false},
        {"HTTP/1.1 200|", false},
    };
    for (const auto& [text, is_whole] : after_five_bytes) {
        EXPECT_EQ(head_of(text).body_complete(5, /*follows_redirects=*/true), is_whole) << text;
    }
}

}  // namespace
