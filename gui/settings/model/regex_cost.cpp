#include "gui/settings/model/regex_cost.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr uint64_t kHighBits = 0x8080808080808080;

// The eight bytes of the text from `at`, as they lie.
uint64_t bytes_within(std::string_view text, std::ptrdiff_t at) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    return word;
}

// The same where some may lie outside it: before it stand continuation bytes, which lead no character.
uint64_t bytes_near(std::string_view text, std::ptrdiff_t at) {
    std::array<unsigned char, 8> bytes{};
    for (std::size_t lane = 0; lane < bytes.size(); ++lane) {
        const std::ptrdiff_t place = at + static_cast<std::ptrdiff_t>(lane);
        bytes[lane] = place >= 0 && place < std::ssize(text) ? static_cast<unsigned char>(text[place]) : 0x80;
    }
    return std::bit_cast<uint64_t>(bytes);
}

// The top bit of each of the first `lanes` bytes of a word.
uint64_t lanes_within(std::size_t lanes) {
    std::array<unsigned char, 8> bytes{};
    for (std::size_t lane = 0; lane < std::min<std::size_t>(lanes, bytes.size()); ++lane) bytes[lane] = 0x80;
    return std::bit_cast<uint64_t>(bytes);
}

// The top bit of each byte of `word` tells whether it leads a character of `width` bytes: 0xxxxxxx for 1, 110xxxxx
// for 2, 1110xxxx for 3, 11110xxx for 4; the shifts move each byte's lower bits up within it.
template <int width>
uint64_t leading(uint64_t word) {
    if constexpr (width == 1) {
        return ~word;
    } else {
        uint64_t ones = word;
        for (int bit = 1; bit < width; ++bit) ones &= word << bit;
        return ones & ~(word << width);
    }
}

// The top bit of each byte from `at` tells whether it leads a character whose width differs from the one before it.
template <uint64_t (*bytes)(std::string_view, std::ptrdiff_t)>
uint64_t changed_widths(std::string_view text, std::size_t at) {
    const auto place = static_cast<std::ptrdiff_t>(at);
    const uint64_t word = bytes(text, place);
    return (leading<1>(word) & ~leading<1>(bytes(text, place - 1))) |
           (leading<2>(word) & ~leading<2>(bytes(text, place - 2))) |
           (leading<3>(word) & ~leading<3>(bytes(text, place - 3))) |
           (leading<4>(word) & ~leading<4>(bytes(text, place - 4)));
}

// The sum of the eight bytes of a word, each at most 255.
uint64_t sum_of_bytes(uint64_t word) {
    constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FF;
    const uint64_t pairs = (word & kEvenBytes) + (word >> 8 & kEvenBytes);
    return pairs * 0x0001000100010001 >> 48;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_back_reference(std::string_view item) {
    return item.size() >= 2 && item[0] == '\\' &&
           ((item[1] >= '1' && item[1] <= '9') || item[1] == 'k' || item[1] == 'g');
}

}  // namespace

uint64_t width_changes(std::string_view text) {
    const std::size_t size = text.size();
    uint64_t changes = 0;
    std::size_t at = 1;  // the first character follows none
    while (at < size) {
        if (at >= 4 && at + 8 <= size) {
            uint64_t counts = 0;  // of each byte's place in the word, 255 words at most
            for (int word = 0; word < 255 && at + 8 <= size; ++word, at += 8) {
                counts += (changed_widths<bytes_within>(text, at) & kHighBits) >> 7;
            }
            changes += sum_of_bytes(counts);
        } else {
            changes += sum_of_bytes((changed_widths<bytes_near>(text, at) & lanes_within(size - at) & kHighBits) >> 7);
            at += 8;
        }
    }
    return changes;
}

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

uint32_t referenced_group(std::string_view item) {
    if (!is_back_reference(item)) return 0;
    item.remove_prefix(item[1] == 'g' ? 2 : 1);
    if (!item.empty() && item[0] == '{') item.remove_prefix(1);
    uint64_t group = 0;
    for (std::size_t at = 0; at < item.size() && is_digit(item[at]); ++at) {
        group = std::min<uint64_t>(group * 10 + static_cast<uint64_t>(item[at] - '0'), UINT32_MAX);
    }
    return static_cast<uint32_t>(group);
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
    // A character of more than a byte, repeated, reads its bytes for each.
    const auto lead = static_cast<unsigned char>(item[0]);
    return lead >= 0xC0 ? std::min<uint64_t>(least * static_cast<uint64_t>(std::countl_one(lead)), remaining) : least;
}
