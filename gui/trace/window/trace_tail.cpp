#include "gui/trace/window/trace_tail.h"

#include <algorithm>
#include <utility>

#include "gui/trace/text/scan.h"

TraceTail::Update TraceTail::advance(uint64_t size, const Reader& read) {
    Update update{.starts_over = size < offset_};
    if (update.starts_over) *this = {};
    if (size == offset_) return update;

    const bool skips = offset_ == 0 && size > kLongestBacklog;
    const uint64_t start = skips ? size - kLongestBacklog : offset_;
    const std::optional<std::string> bytes = read(start, std::min(size - start, kLongestRead));
    if (!bytes) return update;
    offset_ = start + bytes->size();
    if (skips) update.skipped_start = in_cut_line_ = true;

    const std::string text = carry_ + *bytes;
    std::vector<std::string_view> lines = common::split(text, '\n');
    carry_ = lines.back();
    lines.pop_back();
    for (const std::string_view line : lines) {
        if (!std::exchange(in_cut_line_, false)) update.lines.emplace_back(trace::without_suffix(line, "\r"));
    }
    return update;
}
