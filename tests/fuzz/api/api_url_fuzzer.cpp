// Any text as a URL, and as the head of an answer.
#include <cstdlib>

#include "gui/api/http/response_head.h"
#include "gui/api/http/url.h"
#include "gui/api/protocol/api_url.h"
#include "gui/api/protocol/status_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(common::as_text({data, size}));

    // libcurl gets the written form, so that must name the same place as the one that was judged.
    if (const URL url(text); url.valid) {
        const URL written(url.to_string());
        const bool is_plain = url.userinfo.empty() == !common::contains(url.authority, "@");
        if (is_plain && (written.host != url.host || written.port != url.port)) std::abort();
        if (!is_insecure_api_url(text) && is_insecure_api_url(url.to_string())) std::abort();
    }
    redirected_api_url("http://localhost/", text, ApiLog(nullptr));

    ResponseHead head;
    for (const std::string_view line : common::split(text, '\n')) head.add_line(line);
    head.body_complete(size, false);
    if (const auto line = parse_status_line(head.status_line)) {
        error_for_status({.status = line->status, .headers = head.headers}, LumrelRequestType::HELLO, size % 2,
                         ApiLog(nullptr));
    }
    return 0;
}
