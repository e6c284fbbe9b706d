#include "common/bypass/punycode.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "common/text.h"

namespace {

constexpr std::string_view kDigits = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr uint64_t kBase = kDigits.size();
constexpr uint64_t kMinThreshold = 1;
constexpr uint64_t kMaxThreshold = 26;
constexpr uint64_t kSkew = 38;
constexpr uint64_t kDamp = 700;
constexpr uint64_t kInitialBias = 72;
constexpr char32_t kFirstExtended = 0x80;
constexpr char32_t kLastCodePoint = 0x10FFFF;

// A digit below the threshold of its place ends a number.
uint64_t threshold(uint64_t place, uint64_t bias) {
    return place <= bias ? kMinThreshold : std::min(place - bias, kMaxThreshold);
}

uint64_t adapt_bias(uint64_t delta, uint64_t code_point_count, bool is_first) {
    delta /= is_first ? kDamp : 2;
    delta += delta / code_point_count;
    uint64_t place = 0;
    for (; delta > (kBase - kMinThreshold) * kMaxThreshold / 2; place += kBase) delta /= kBase - kMinThreshold;
    return place + (kBase - kMinThreshold + 1) * delta / (delta + kSkew);
}

void write_number(std::string& text, uint64_t number, uint64_t bias) {
    for (uint64_t place = kBase; number >= threshold(place, bias); place += kBase) {
        const uint64_t limit = threshold(place, bias);
        text += kDigits[limit + (number - limit) % (kBase - limit)];
        number = (number - limit) / (kBase - limit);
    }
    text += kDigits[number];
}

std::optional<uint64_t> read_number(std::string_view& text, uint64_t bias) {
    uint64_t number = 0;
    uint64_t weight = 1;
    for (uint64_t place = kBase; !text.empty() && weight <= UINT32_MAX; place += kBase) {
        const size_t digit = kDigits.find(common::lower(text.front()));
        if (digit == std::string_view::npos) break;
        text.remove_prefix(1);
        number += digit * weight;
        if (digit < threshold(place, bias)) return number;
        weight *= kBase - threshold(place, bias);
    }
    return std::nullopt;
}

}  // namespace

std::string punycode_encode(std::u32string_view label) {
    std::string text;
    std::set<char32_t> extended;
    for (const char32_t code_point : label) {
        if (code_point < kFirstExtended) {
            text += static_cast<char>(code_point);
        } else {
            extended.insert(code_point);
        }
    }
    const size_t basic_count = text.size();
    if (basic_count > 0) text += '-';

    uint64_t handled = basic_count;
    uint64_t delta = 0;
    uint64_t bias = kInitialBias;
    char32_t reached = kFirstExtended;
    for (const char32_t next : extended) {
        delta += (next - reached) * (handled + 1);
        for (const char32_t code_point : label) {
            if (code_point < next) ++delta;
            if (code_point != next) continue;
            write_number(text, delta, bias);
            bias = adapt_bias(delta, handled + 1, handled == basic_count);
            delta = 0;
            ++handled;
        }
        ++delta;
        reached = next + 1;
    }
    return text;
}

std::optional<std::u32string> punycode_decode(std::string_view text) {
    std::u32string label;
    if (const size_t dash = text.rfind('-'); dash != std::string_view::npos && dash > 0) {
        for (const unsigned char basic : text.substr(0, dash)) {
            if (basic >= kFirstExtended) return std::nullopt;
            label += basic;
        }
        text.remove_prefix(dash + 1);
    }

    uint64_t code_point = kFirstExtended;
    uint64_t position = 0;
    uint64_t bias = kInitialBias;
    while (!text.empty()) {
        const auto delta = read_number(text, bias);
        if (!delta) return std::nullopt;
        const uint64_t places = label.size() + 1;
        bias = adapt_bias(*delta, places, position == 0);
        position += *delta;
        code_point += position / places;
        position %= places;
        if (code_point > kLastCodePoint) return std::nullopt;
        label.insert(position++, 1, static_cast<char32_t>(code_point));
    }
    return label;
}
