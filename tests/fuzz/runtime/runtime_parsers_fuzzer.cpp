// The runtime's parsers of text that comes from servers and from engine logs.
#include <cstdlib>

#include "common/text.h"
#include "gui/runtime/proxy_loop.h"
#include "gui/runtime/retry_after.h"
#include "gui/runtime/suspension.h"
#include "gui/runtime/time_text.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = common::as_text({data, size});

    require(parse_retry_after_seconds(text) <= kMaxRetryAfterSeconds);
    require(format_suspension_message(text, parse_suspension_reason(text)).size() <= 140);
    if (const auto entry = parse_xray_access_line(text)) proxy_loop_is_loop_entry({}, *entry);
    parse_ip_literal(text);
    parse_http_date(text);
    parse_time(text);

    // Reading and writing count days independently, and must agree.
    if (const auto seconds = parse_timestamp_text(text); seconds && *seconds >= 0) {
        require(parse_time_seconds(format_time_utc(*seconds * kTimeValuesPerSecond, false, ' ')) == *seconds);
    }
    return 0;
}
