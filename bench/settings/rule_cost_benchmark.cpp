// Prints, for each shape of a reply's regex rules, the nanoseconds that each charged step takes and the steps that a
// match is charged, beginning with the shape that the charges are reckoned by.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/settings/model/regex_match.h"

namespace {

struct Shape {
    std::string name;
    std::string expression;
    std::string value;
    // As a reply's budget has one, far beyond what the shape takes, so that looking at it is timed too.
    std::chrono::nanoseconds ceiling = std::chrono::hours(1);
};

std::string utf8(char32_t character) {
    if (character < 0x80) return std::string(1, static_cast<char>(character));
    if (character < 0x800) {
        return {static_cast<char>(0xC0 | character >> 6), static_cast<char>(0x80 | (character & 0x3F))};
    }
    return {static_cast<char>(0xE0 | character >> 12), static_cast<char>(0x80 | (character >> 6 & 0x3F)),
            static_cast<char>(0x80 | (character & 0x3F))};
}

std::string repeated(const std::string& text, std::size_t count) {
    std::string value;
    for (std::size_t turn = 0; turn < count; ++turn) value += text;
    return value;
}

// `count` single members from `first` on, every second character, or ranges of two.
std::string members(char32_t first, int count, bool ranges = false) {
    std::string text;
    for (int member = 0; member < count; ++member) {
        const char32_t low = first + static_cast<char32_t>(3 * member);
        text += ranges ? utf8(low) + "-" + utf8(low + 1) : utf8(low);
    }
    return text;
}

// `count` printable ASCII characters, "a" not among them.
std::string ascii_members(int count) {
    const std::string all = "bcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!";
    return all.substr(0, static_cast<std::size_t>(count));
}

const std::string kOctet = "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])";
const std::string kAddress = kOctet + "(\\." + kOctet + "){3}";
const std::string kRange = kAddress + "/(3[0-2]|[12]?[0-9])";

std::vector<Shape> shapes() {
    const std::string wide = repeated(utf8(0x4E00), 100'000);  // 300 KB, not among the members below
    const std::string plain = std::string(300'000, 'a');
    std::vector<Shape> list = {
        {"reference", "(a?){19}a{19}", std::string(19, 'a')},
        {"reference, without a ceiling", "(a?){19}a{19}", std::string(19, 'a'), MatchBudget::kNoCeiling}};
    for (const int count : {1, 4, 16, 64, 124}) {
        const std::string number = std::to_string(count);
        list.push_back({"class of " + number + " non-ASCII", "[^" + members(0x4E01, count) + "]*", wide});
        list.push_back({"class of " + number + " non-ASCII, found last", "[" + members(0x4E01, count) + "]*",
                        repeated(utf8(0x4E01 + static_cast<char32_t>(3 * (count - 1))), 100'000)});
        list.push_back(
            {"class of " + number + " two-byte", "[^" + members(0x100, count) + "]*", repeated(utf8(0x7FF), 150'000)});
        list.push_back({"class of " + number + " non-ASCII, lazy", "[^" + members(0x4E01, count) + "]*?b", wide});
    }
    for (const int count : {1, 8, 30, 62}) {
        list.push_back({"class of " + std::to_string(count) + " non-ASCII ranges",
                        "[^" + members(0x4E01, count, true) + "]*", wide});
        list.push_back({"class of " + std::to_string(count) + " ASCII", "[^" + ascii_members(count) + "]*", plain});
    }
    const std::vector<Shape> others = {
        {"class escapes, non-ASCII", "[\\W\\D\\S]*", wide},
        {"any character", ".*", wide},
        {"any character, failing", ".*b", wide},
        {"back-reference", "(a*)\\1", std::string(3'000, 'a') + "b"},
        {"back-references, repeated", "(a{1,9})\\1*", std::string(90'000, 'a')},
        {"back-reference, counted", "(a)\\1{65535}", std::string(65'536, 'a')},
        {"back-reference, counted, in a choice", "(a)(?:\\1{65535}|b)", std::string(65'536, 'a')},
        {"back-reference, repeated", "(a)\\1*", std::string(300'000, 'a')},
        {"back-reference, counted, in a repeat", "(?:(a)\\1{65535}|a)*", std::string(8'192, 'a')},
        {"back-reference of nothing, counted", "()\\1{65535}", ""},
        {"copies of nothing", "a?(|){0,240}", "a"},
        {"copies of a group that may match nothing", "(?:a?){1,240}", "a"},
        {"lookahead", "(?:(?=a*$)a)*", std::string(3'000, 'a')},
        {"lookahead of a class", "(?:(?=[^" + members(0x4E01, 124) + "]*$).)*", repeated(utf8(0x4E00), 1'000)},
        {"negative lookahead", "(?:(?!b)a)*", plain},
        {"alternation", "(?:ab|ac|ad|ae|af|ag|a)*", plain},
        {"alternation, failing late", "(?:x|y|z|w|v|u|a)*b", std::string(50'000, 'a')},
        {"long literal", "(?:" + repeated("abcdefghij", 24) + ")*", repeated(repeated("abcdefghij", 24), 1'000)},
        {"nested groups", "((((((((((a))))))))))*", std::string(100'000, 'a')},
        {"counted repeats", "(?:a{1000}){60}", std::string(60'000, 'a')},
        {"counted repeats, failing", "(?:a{65535}|a{65535}){2}", std::string(65'535 * 2 - 1, 'a') + "b"},
        {"bypass lists", kRange + "(," + kRange + ")*",
         "10.0.0.0/16,10.1.0.0/16,10.2.0.0/16,10.3.0.0/16,10.4.0.0/16,10.5.0.0/16,10.6.0.0/16,10.7.0.0/16,"
         "10.8.0.0/16,10.9.0.0/16,192.168.0.0/16,172.16.0.0/12"},
        {"resolvers", kAddress + "(," + kAddress + ")*", "10.8.0.1,10.8.0.2,9.9.9.9"},
        {"host", "([a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?\\.)+[a-z]{2,63}", "de-fra-017.vpn.example.net"},
        {"port", "[1-9][0-9]{0,4}", "1194"},
        {"options", "on|off|auto", "on"},
        {"one character", "a", "a"},
        {"nothing", "", ""},
    };
    list.insert(list.end(), others.begin(), others.end());
    return list;
}

struct Cost {
    double nanoseconds_per_step;
    uint64_t steps_per_match;
};

// The fastest of several rounds of enough matches to take 20 ms, the round that other programs disturbed least. The
// matches of a round share a budget, as the rules of a reply do.
Cost cost_of(const Shape& shape) {
    using Clock = std::chrono::steady_clock;
    constexpr uint64_t kPlenty = 1'000'000'000'000;
    Cost cost{.nanoseconds_per_step = 1e18, .steps_per_match = 0};
    for (int round = 0; round < 5; ++round) {
        MatchBudget budget(kPlenty, {}, shape.ceiling);
        uint64_t matches = 0;
        const auto start = Clock::now();
        Clock::duration spent{};
        do {
            matches_whole(shape.expression, shape.value, budget);
            ++matches;
            spent = Clock::now() - start;
        } while (spent < std::chrono::milliseconds(20));
        const uint64_t steps = kPlenty - budget.steps_left();
        cost.nanoseconds_per_step =
            std::min(cost.nanoseconds_per_step,
                     std::chrono::duration<double, std::nano>(spent).count() / static_cast<double>(steps));
        cost.steps_per_match = steps / matches;
    }
    return cost;
}

}  // namespace

int main() {
    for (const Shape& shape : shapes()) {
        const Cost cost = cost_of(shape);
        std::printf("%.3f %llu %s\n", cost.nanoseconds_per_step, static_cast<unsigned long long>(cost.steps_per_match),
                    shape.name.c_str());
    }
}
