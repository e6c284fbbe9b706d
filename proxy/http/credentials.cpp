#include "proxy/http/credentials.h"

#include <map>

#include "common/base64.h"
#include "common/text.h"
#include "proxy/base/crypto.h"
#include "proxy/base/log.h"
#include "proxy/base/parsing.h"

namespace drovel {
namespace {

constexpr size_t kLongestBasicText = 511;
constexpr size_t kCnonceBytes = 8;
constexpr std::string_view kDigest = "Digest";

// Up to the first comma outside quotes.
std::string_view take_item(std::string_view& rest) {
    size_t end = 0;
    for (bool quoted = false; end < rest.size() && (quoted || rest[end] != ','); ++end) quoted ^= rest[end] == '"';
    const std::string_view item = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    return item;
}

std::map<std::string_view, std::string> parse_challenge(std::string_view rest) {
    std::map<std::string_view, std::string> values;
    while (const auto pair = parse_key_value(take_item(rest))) values[pair->key] = pair->value;
    return values;
}

// A list such as "auth,auth-int" is answered with "auth".
std::optional<std::string> choose_qop(const std::string& offered) {
    for (const std::string_view choice : common::words(offered, ", ")) {
        if (common::equals_ignoring_case(choice, "auth")) return std::string(choice);
    }
    if (!offered.empty() && !common::starts_with_ignoring_case(offered, "auth")) return std::nullopt;
    return offered;
}

std::string md5_of(std::initializer_list<std::string_view> fields) {
    return md5_hex(common::join(fields, ":"));
}

std::optional<std::string> line_with(const char* scheme, const std::optional<std::string>& credentials) {
    if (!credentials) return std::nullopt;
    return common::format("Proxy-Authorization: %s %s\r\n", scheme, credentials->c_str());
}

}  // namespace

std::optional<std::string> encode_basic_credentials(const Credentials& credentials) {
    const std::string text = credentials.username + ":" + credentials.password;
    if (text.size() <= kLongestBasicText) return common::base64_encode(common::as_bytes(text));
    log_error(nullptr, "Can't create basic auth encoding of username:password (too long)");
    return std::nullopt;
}

std::optional<std::string> create_digest_auth(const Credentials& credentials, const DigestRequest& request) {
    auto values = parse_challenge(request.challenge);
    const std::string& realm = values["realm"];
    const std::string& nonce = values["nonce"];
    const auto qop = choose_qop(values["qop"]);
    if (realm.empty() || nonce.empty() || !qop) return std::nullopt;

    const std::string count = common::format("%08x", request.nonce_count);
    const std::string ha1 = md5_of({credentials.username, realm, credentials.password});
    const std::string ha2 = md5_of({request.method, request.uri});
    const std::string response =
        qop->empty() ? md5_of({ha1, nonce, ha2}) : md5_of({ha1, nonce, count, request.cnonce, *qop, ha2});
    std::string text =
        common::format(R"(username="%s", realm="%s", nonce="%s", uri="%.*s", response="%s")",
                       credentials.username.c_str(), realm.c_str(), nonce.c_str(), SPAN(request.uri), response.c_str());
    if (!qop->empty())
        text += common::format(R"(, qop=%s, nc=%s, cnonce="%.*s")", qop->c_str(), count.c_str(), SPAN(request.cnonce));
    if (values.contains("opaque")) text += ", opaque=\"" + values["opaque"] + "\"";
    return text;
}

std::optional<std::string> proxy_authorization_line(compound_remote& remote, std::string_view method,
                                                    std::string_view uri) {
    if (!remote.credentials) return "";
    const std::string challenge = remote.auth_challenge.value_or("Basic");  // offered unasked
    if (common::starts_with_ignoring_case(challenge, "Basic")) {
        return line_with("Basic", encode_basic_credentials(*remote.credentials));
    }
    if (!common::starts_with_ignoring_case(challenge, kDigest)) return "";
    const std::string cnonce = common::to_hex(common::as_bytes(random_bytes(kCnonceBytes)));
    const DigestRequest request{method, uri, std::string_view(challenge).substr(kDigest.size()),
                                ++remote.digest_nonce_count, cnonce};
    return line_with("Digest", create_digest_auth(*remote.credentials, request));
}

}  // namespace drovel
