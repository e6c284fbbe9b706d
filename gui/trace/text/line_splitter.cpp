#include "gui/trace/text/line_splitter.h"

#include "gui/trace/text/scan.h"

namespace trace {

void line_splitter::feed(std::string_view bytes, const line_handler& handle) {
    size_t start = 0;
    for (size_t end = bytes.find('\n'); end != std::string_view::npos; end = bytes.find('\n', start)) {
        if (!skipping_) {
            partial_ += bytes.substr(start, end - start);
            if (const std::string_view line = without_suffix(partial_, "\r"); !line.empty()) handle(line, end + 1);
        }
        restart();
        start = end + 1;
    }
    if (!skipping_) partial_ += bytes.substr(start);
    if (partial_.size() > longest_partial_) restart(true);
}

void line_splitter::restart(bool mid_line) {
    partial_.clear();
    skipping_ = mid_line;
}

}  // namespace trace
