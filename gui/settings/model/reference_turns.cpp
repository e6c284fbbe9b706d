// How often a back-reference compares its group's text at one place of the match (regex_cost.h).
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include "gui/settings/model/regex_cost.h"

namespace {

constexpr uint64_t kUnbounded = std::numeric_limits<uint64_t>::max();

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The repeat after the reference "\g{N}" or "\N": its greatest count, 1 where there is none.
uint64_t greatest_count(std::string_view item) {
    std::size_t at = item[1] == 'g' ? item.find('}') : 1;
    if (at == std::string_view::npos) return 1;
    if (item[1] == 'g') ++at;
    while (at < item.size() && is_digit(item[at])) ++at;
    const std::string_view repeat = item.substr(at);
    if (repeat.empty() || repeat[0] == '?') return 1;
    if (repeat[0] == '*' || repeat[0] == '+') return kUnbounded;
    if (repeat[0] != '{') return 1;
    uint64_t count = 0;
    std::size_t place = 1;
    for (; place < repeat.size() && is_digit(repeat[place]); ++place) {
        count = std::min<uint64_t>(count * 10 + static_cast<uint64_t>(repeat[place] - '0'), kUnbounded / 16);
    }
    if (place >= repeat.size() || repeat[place] != ',') return count;
    if (place + 1 < repeat.size() && repeat[place + 1] == '}') return kUnbounded;
    uint64_t most = 0;
    for (++place; place < repeat.size() && is_digit(repeat[place]); ++place) {
        most = std::min<uint64_t>(most * 10 + static_cast<uint64_t>(repeat[place] - '0'), kUnbounded / 16);
    }
    return most;
}

}  // namespace

uint64_t reference_turns(std::string_view item, std::size_t group_length, std::size_t remaining) {
    if (referenced_group(item) == 0) return 0;
    const uint64_t most = greatest_count(item);
    if (group_length == 0) return std::min<uint64_t>(most, 1);
    return std::min<uint64_t>(most, remaining / group_length + 1);
}
