#include "tests/fuzz/proxy/entry.h"

#include <event2/util.h>

#include "common/text.h"
#include "proxy/base/log.h"

// Made-up host names must not reach a name server.
extern "C" int evutil_getaddrinfo(const char*, const char*, const evutil_addrinfo*, evutil_addrinfo**) {
    return EVUTIL_EAI_NONAME;
}

// Every log line is formatted, so that its arguments are checked too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool logging = drovel::open_log_file("/dev/null");
    require(logging);
    drovel::log_level = drovel::LOG_YAP;
    fuzz(common::as_text({data, size}));
    return 0;
}
