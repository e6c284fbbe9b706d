// A trace that the user opens may come from anyone.
#include "common/text.h"
#include "gui/trace/analysis/report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = trace::parse_trace_text(common::as_text({data, size}));
    trace::analyse(parts, "");
    if (const auto apps = trace::list_apps(parts); !apps.empty()) trace::analyse(parts, apps.back().name);
    return 0;
}
