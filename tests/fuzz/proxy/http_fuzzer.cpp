// Heads of clients and of upstreams.
#include "proxy/base/parsing.h"
#include "proxy/http/credentials.h"
#include "proxy/http/head.h"
#include "tests/fuzz/proxy/entry.h"

using namespace drovel;

void fuzz(std::string_view input) {
    const auto head = parse_head(input);
    if (!head) return;
    parse_status_line(head->first_line);
    base64_decode(head->headers.value("Proxy-Authorization:").value_or(""));
    create_digest_auth({"user", "password"}, {"GET", "/", head->headers.value("Proxy-Authenticate:").value_or("")});

    const auto request = prepare_request(nullptr, *head);
    if (!request) return;
    origin_form(request->target);
    // What is passed on is one head, and holds nothing of the client's password.
    const std::string passed_on = head_lines(nullptr, *request, "Relaying header") + "\r\n";
    const auto again = parse_head(passed_on);
    require(again && again->size == passed_on.size() && !again->headers.has("Proxy-Authorization:"));
}
