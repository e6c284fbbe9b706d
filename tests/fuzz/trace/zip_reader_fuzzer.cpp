// Whatever an archive claims, the reader stays inside the file and inside its limit.
#include <cstdlib>

#include "common/text.h"
#include "gui/trace/analysis/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr uint64_t kLimit = 100'000;
    const trace::zip_input archive{size, [&](uint64_t offset, size_t count) {
                                       if (count > kLimit) std::abort();
                                       return std::string(common::as_text({data + offset, count}));
                                   }};
    std::string text;
    std::wstring error;
    const bool read = trace::zip_read_entry(archive, "trace.txt", text, error, kLimit);
    if (text.size() > (read ? kLimit : 0) || read != error.empty()) std::abort();
    return 0;
}
