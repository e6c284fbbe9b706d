#include <gtest/gtest.h>

#include "common/text.h"
#include "proxy/base/parsing.h"
#include "proxy/dns/doh.h"
#include "proxy/dns/message.h"
#include "proxy/http/body.h"
#include "proxy/http/credentials.h"
#include "proxy/socks/sniffer.h"
#include "proxy/tls/verification.h"

namespace drovel {
namespace {

TEST(Digest, AnswersTheExampleOfRfc2617) {
    DigestRequest request{
        "GET", "/dir/index.html",
        R"( realm="testrealm@host.com", qop="auth,auth-int", nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", opaque="5c,cc")",
        1, "0a4f113b"};
    EXPECT_EQ(create_digest_auth({"Mufasa", "Circle Of Life"}, request),
              R"(username="Mufasa", realm="testrealm@host.com", nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", )"
              R"(uri="/dir/index.html", response="6629fae49393a05397450978507c4ef1", qop=auth, nc=00000001, )"
              R"(cnonce="0a4f113b", opaque="5c,cc")");
    for (const char* unusable : {R"(realm="r")", R"(realm="r", nonce="n", qop="other")"}) {
        request.challenge = unusable;
        EXPECT_FALSE(create_digest_auth({"a", "b"}, request)) << unusable;
    }
}

TEST(Basic, HasALongestText) {
    EXPECT_TRUE(encode_basic_credentials({"a", std::string(509, 'b')}));
    EXPECT_FALSE(encode_basic_credentials({"a", std::string(510, 'b')}));
}

TEST(Base64, SkipsStrangeCharactersAndEndsAtPadding) {
    for (const auto& [text, bytes] :
         {std::pair{"YW Jj\n", "abc"}, {"YWI=YWJj", "ab"}, {"YQ==", "a"}, {"YWI", ""}, {"Y===", ""}, {"", ""}}) {
        EXPECT_EQ(base64_decode(text), bytes) << text;
    }
}

TEST(RequestHead, FindsItsDestination) {
    for (const auto& [text, destination] : {std::pair{"GET http://u@a:8080/p HTTP/1.0\nHost: b\n\n", "a 8080"},
                                            {"GET / HTTP/1.1\r\nhost: [::1]:81\r\n\r\n", "[::1] 81"},
                                            {"OPTIONS * HTTP/1.1\r\nHost:a\r\n\r\n", "a 80"},
                                            {"CONNECT [::1] HTTP/1.1\r\n\r\n", "[::1] 80"},
                                            {"GET / HTTP/1.1\r\n\r\n", "none"},
                                            {"GET http://a:65536/ HTTP/1.1\r\n\r\n", "none"},
                                            {"GET http://a/ HTTP/1.1 more\r\n\r\n", "none"}}) {
        const auto request = prepare_request(nullptr, *parse_head(text));
        EXPECT_EQ(request ? request->host + " " + std::to_string(request->port) : "none", destination) << text;
    }
    EXPECT_FALSE(prepare_request(nullptr, *parse_head("GET http://a/ HTTP/1.0\n\n"))->headers.has("Connection:"));
}

// What follows a request's body is the next request, whether the bytes come at once or one at a time. Where the
// head does not tell, all passes; after a broken body, nothing.
TEST(RequestBody, EndsWhereItsHeadSays) {
    const std::string next = "GET http://b.example/ HTTP/1.1\r\nHost: b.example\r\n\r\n";
    constexpr bool kAll = true;
    for (const auto& [headers, body, all] : {
             std::tuple{"", "", false},
             {"Content-Length: 0\n", "", false},
             {"Content-Length: 4\n", "body", false},
             {"Transfer-Encoding: chunked\n", "4\r\nbody\r\n0\r\n\r\n", false},
             {"transfer-encoding: gzip, CHUNKED\n", "A;n=1\r\n0123456789\r\n1\n\n\n0\r\nTrailer: t\r\n\r\n", false},
             {"Transfer-Encoding: chunked\n", "Z\r\n", false},
             {"Transfer-Encoding: chunked\n", "4\r\nbodyX\r\n", false},
             {"Transfer-Encoding: gzip\n", "", kAll},
             {"Content-Length: 4x\n", "", kAll},
             // Hostile or odd shapes: a size of every bit, one past it, in other notations, with extensions that
             // hold the separator, bare line feeds, white space, and a length beside the chunks.
             {"Transfer-Encoding: chunked\n", "FFFFFFFFFFFFFFFF\r\n", kAll},
             {"Transfer-Encoding: chunked\n", "10000000000000000\r\n", false},
             {"Transfer-Encoding: chunked\n", "0x4\r\n", false},
             {"Transfer-Encoding: chunked\n", "-4\r\n", false},
             {"Transfer-Encoding: chunked\n", "+4\r\n", false},
             {"Transfer-Encoding: chunked\n", "\r\n", false},
             {"Transfer-Encoding: chunked\n", "4;a=\"x;y\";b\r\nbody\r\n0;c\r\n\r\n", false},
             {"Transfer-Encoding: chunked\n", "4\nbody\n0\n\n", false},
             {"Transfer-Encoding: chunked\n", "0004 \t\r\nbody\r\n0\r\n\r\n", false},
             {"Transfer-Encoding: chunked\nContent-Length: 100\n", "4\r\nbody\r\n0\r\n\r\n", false},
             {"Content-Length: 18446744073709551615\n", "", kAll},
             {"Content-Length: 18446744073709551616\n", "", kAll},
             {"Content-Length: -1\n", "", kAll},
         }) {
        const auto head = parse_head(std::string("POST / HTTP/1.1\n") + headers + "\n");
        const std::string bytes = body + next;
        const size_t expected = all ? bytes.size() : std::string_view(body).size();
        RequestBody whole(head->headers);
        EXPECT_EQ(whole.take(bytes), expected) << headers << body;
        RequestBody pieces(head->headers);
        size_t taken = 0;
        for (const char byte : bytes) taken += pieces.take(std::string_view(&byte, 1));
        EXPECT_EQ(taken, expected) << headers << body;
        EXPECT_EQ(pieces.has_ended(), !all) << headers << body;
    }
}

// A size or trailer line longer than any head is no request: the body ends there, however the line comes, and no
// more is taken.
TEST(RequestBody, EndsAtALineLongerThanAHead) {
    const auto head = parse_head("POST / HTTP/1.1\nTransfer-Encoding: chunked\n\n");
    for (const std::string& line :
         {std::string(kLargestHead + 1, '0') + "4\r\n", "0\r\nTrailer: " + std::string(kLargestHead, 't') + "\r\n"}) {
        RequestBody whole(head->headers);
        EXPECT_EQ(whole.take(line), line.size());
        EXPECT_TRUE(whole.has_ended());
        EXPECT_EQ(whole.take("body\r\n0\r\n\r\n"), 0u);
        RequestBody pieces(head->headers);
        for (size_t at = 0; at < line.size(); at += 1000) pieces.take(std::string_view(line).substr(at, 1000));
        EXPECT_TRUE(pieces.has_ended());
        EXPECT_EQ(pieces.take("body\r\n0\r\n\r\n"), 0u);
    }
}

TEST(CertificateName, MatchesOneLabelWithAWildcard) {
    for (const auto& [name, host] :
         {std::pair{"*.example.com", "A.EXAMPLE.COM"}, {"example.com.", "example.com"}, {"*.com", "*.com"}}) {
        EXPECT_TRUE(match_certificate_name(name, host)) << name << " " << host;
    }
    for (const auto& [name, host] : {std::pair{"*.example.com", "example.com"},
                                     {"*.example.com", "a.b.example.com"},
                                     {"*.example.com", ".example.com"},
                                     {"*x.example.com", "a.example.com"},
                                     {"*.com", "a.com"},
                                     {"*.0.2.1", "192.0.2.1"},
                                     {".", ""}}) {
        EXPECT_FALSE(match_certificate_name(name, host)) << name << " " << host;
    }
}

TEST(Sniffer, WaitsOnlyWhileANameMayStillCome) {
    EXPECT_EQ(sniff_destination_host("GET / HTTP/1.1\r\nHost: a.ex", 80), std::nullopt);
    EXPECT_EQ(sniff_destination_host("GET / HTTP/1.1\r\nHOST: [::1]:80\r\n", 80), "::1");
    EXPECT_EQ(sniff_destination_host("GET / HTTP/1.0\r\n\r\nHost: a\r\n", 80), "");
    EXPECT_EQ(sniff_destination_host("\x16\x03\x01\x01\x01\x01", 443), std::nullopt);
    EXPECT_EQ(sniff_destination_host("SSH-2.0", 443), "");
}

TEST(DnsMessage, LargeDenialsAreTruncatedAndBadLabelsGetNone) {
    const std::string label(63, 'a');
    const auto reply = dns_reply_build({7, std::vector<DnsQuestion>(9, {label})}, kDnsNoSuchDomain);
    EXPECT_EQ(reply->size(), 512U);
    EXPECT_EQ(reply->substr(2, 2), "\x82\x03");
    EXPECT_FALSE(dns_reply_build({7, {{label + "a"}}}, kDnsNoSuchDomain));
}

TEST(DnsMessage, KnowsLocalReverseNames) {
    const std::string zeros = common::join(std::vector<std::string>(31, "0"), ".");
    EXPECT_TRUE(is_local_reverse_lookup("lb._dns-sd._udp.0.1.168.192.in-addr.arpa"));
    EXPECT_TRUE(is_local_reverse_lookup("1." + zeros + ".ip6.arpa"));
    EXPECT_FALSE(is_local_reverse_lookup("2." + zeros + ".ip6.arpa"));
    EXPECT_FALSE(is_local_reverse_lookup("1.168.192.in-addr.arpa"));
    EXPECT_FALSE(is_local_reverse_lookup("1.0.32.172.in-addr.arpa"));
}

TEST(DohResponse, NeedsItsWholeAnnouncedBody) {
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    EXPECT_FALSE(parse_doh_response(ok + "Content-Length: 4\r\n\r\nabc").answer);
    EXPECT_EQ(parse_doh_response("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcde").answer, "abcd");
    EXPECT_EQ(parse_doh_response(ok + "\r\n").error, "DOH response misses content length");
    EXPECT_EQ(parse_doh_response(ok + "Content-Length: 65536\r\n\r\n").error, "Failed to parse DOH content length");
}

TEST(Shadowsocks, CutsAStreamIntoChunksAndOpensThemInAnyPieces) {
    for (const char* cipher : {"chacha20-ietf-poly1305", "aes-256-gcm"}) {
        const ShadowsocksKey key{*ss_cipher_lookup(cipher), std::string(32, 'k')};
        const std::string plain = std::string(39'999, 'p') + "!";
        Buffer sealed;
        ASSERT_TRUE(ss_create_layer(key)->encode(plain, sealed));
        EXPECT_EQ(sealed.size(), 32 + plain.size() + 3 * 34);

        const auto layer = ss_create_layer(key);
        Buffer wire, opened, reply;
        while (!sealed.empty()) {
            wire.append(sealed.take(7));
            ASSERT_FALSE(layer->decode(wire, opened, reply).failed);
        }
        EXPECT_EQ(opened.view(), plain);

        std::string datagram = *ss_encrypt_datagram(key, "ping");
        EXPECT_EQ(ss_decrypt_datagram(key, datagram), "ping");
        datagram.back() ^= 1;
        EXPECT_FALSE(ss_decrypt_datagram(key, datagram));
    }
}

}  // namespace
}  // namespace drovel
