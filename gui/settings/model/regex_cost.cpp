#include "gui/settings/model/regex_cost.h"

#include <algorithm>

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_back_reference(std::string_view item) {
    return item.size() >= 2 && item[0] == '\\' &&
           ((item[1] >= '1' && item[1] <= '9') || item[1] == 'k' || item[1] == 'g');
}

}  // namespace

uint32_t class_reading_cost(std::size_t listed_characters, std::size_t listed_ranges) {
    if (listed_characters + listed_ranges == 0) return 1;
    return static_cast<uint32_t>(2 + listed_characters + 2 * listed_ranges);
}

uint32_t step_cost_after_copies(uint64_t nested_copies) {
    return static_cast<uint32_t>(1 + (nested_copies + kNestedCopiesPerStep - 1) / kNestedCopiesPerStep);
}

uint64_t compile_cost(std::string_view expression, std::size_t compiled_size) {
    return expression.size() + compiled_size / kCompiledBytesPerStep;
}

uint64_t scan_before_failing(std::string_view item, std::size_t remaining) {
    if (!item.empty() && item[0] == ')') return 0;  // the end of a group: each turn of it is steps of its own
    if (is_back_reference(item)) return remaining;
    while (!item.empty() && (item.back() == '?' || item.back() == '+')) item.remove_suffix(1);
    if (item.empty() || item.back() != '}') return 0;
    const std::size_t open = item.rfind('{');
    if (open == std::string_view::npos) return 0;
    uint64_t least = 0;
    for (std::size_t at = open + 1; at < item.size() && is_digit(item[at]); ++at) {
        least = std::min<uint64_t>(least * 10 + static_cast<uint64_t>(item[at] - '0'), remaining);
    }
    return least;
}
