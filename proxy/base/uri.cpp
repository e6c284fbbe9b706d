#include "proxy/base/uri.h"

#include <event2/http.h>
#include <event2/keyvalq_struct.h>

#include "common/owner.h"
#include "common/scope_exit.h"
#include "common/text.h"

namespace drovel {
namespace {

std::optional<std::string> text_of(const char* part) {
    if (!part) return std::nullopt;
    return part;
}

}  // namespace

std::optional<Uri> parse_uri(std::string_view text) {
    const common::Pointer<evhttp_uri, evhttp_uri_free> parsed(
        evhttp_uri_parse_with_flags(std::string(text).c_str(), EVHTTP_URI_NONCONFORMANT));
    if (!parsed) return std::nullopt;
    Uri uri{.scheme = text_of(evhttp_uri_get_scheme(parsed.get())).value_or(""),
            .user_information = text_of(evhttp_uri_get_userinfo(parsed.get())),
            .host = text_of(evhttp_uri_get_host(parsed.get())).value_or(""),
            .path = text_of(evhttp_uri_get_path(parsed.get())).value_or(""),
            .query = text_of(evhttp_uri_get_query(parsed.get()))};
    if (const int port = evhttp_uri_get_port(parsed.get()); port >= 0) uri.port = static_cast<uint16_t>(port);
    return uri;
}

std::optional<QueryOptions> parse_query(const std::string& query) {
    evkeyvalq pairs;
    const int result = evhttp_parse_query_str(query.c_str(), &pairs);
    const common::ScopeExit release([&] { evhttp_clear_headers(&pairs); });
    if (result != 0) return std::nullopt;
    QueryOptions options;
    for (const evkeyval* pair = pairs.tqh_first; pair; pair = pair->next.tqe_next) {
        options.emplace(common::lower(pair->key), pair->value);
    }
    return options;
}

}  // namespace drovel
