#include "gui/settings/model/regex_cost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "gui/settings/model/regex_match.h"

namespace {

using namespace std::chrono_literals;

const std::string kEveryCharacterClass = "[\\u0001-\U0010FFFF]";  // 0x10FFFF characters

TEST(RegexCost, CaselessClassesAreCountedByTheCharactersTheyCover) {
    const std::pair<std::string, uint64_t> cases[] = {
        {"[a-z]+", 0},  // not caseless: its classes cost nothing more
        {"(?i)[a-z]", 26},
        {"(?i:x)[a-z0-9_]", 37},
        {"(?-i)[^a-c]", 0},
        {"(?mi)[\\u0100-\\u01ff][\\x41-\\x{5A}]", 256 + 26},
        {"(?i)" + kEveryCharacterClass, 0x10FFFF},
        {"(?i)[\\d-z]", 0x110000},  // an end it cannot read counts as every character
        {"(?i)\\[a-z]", 0},         // no class: the bracket is escaped
        {"(?i)[\\]-a]", 'a' - ']' + 1},
        {"(?i)[]", 0},
    };
    for (const auto& [expression, characters] : cases) {
        EXPECT_EQ(caseless_class_characters(expression), characters) << expression;
    }
    EXPECT_EQ(compile_cost("(?i)" + kEveryCharacterClass, 80),
              4 + kEveryCharacterClass.size() + 10 + 0x10FFFF / kCaselessCharactersPerStep);
}

TEST(RegexCost, AFailingItemIsChargedWhatItMayHaveReadInVain) {
    const struct {
        const char* item;
        std::size_t remaining;
        uint64_t characters;
    } cases[] = {
        {"a", 100, 0},        {"a*", 100, 0},           {"[0-9]{1,3}", 100, 1}, {"a{65535}", 100'000, 65'535},
        {"a{65535}", 70, 70}, {"a{3,}+", 100, 3},       {"\\d{2,5}?", 100, 2},  {"\\1", 40, 40},
        {"\\k<n>", 9, 9},     {"){65535}", 100'000, 0}, {"(?:", 100, 0},
    };
    for (const auto& [item, remaining, characters] : cases) {
        EXPECT_EQ(scan_before_failing(item, remaining), characters) << item;
    }
}

uint64_t charge(std::string_view expression, std::string_view value, const std::function<bool()>& pause = {}) {
    constexpr uint64_t kPlenty = 1'000'000'000;
    MatchBudget budget(kPlenty, pause);
    matches_whole(expression, value, budget);
    return kPlenty - budget.steps_left();
}

// The rules of a provider's reply and the shapes built to hold a client.
const std::string kOctet = "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])";
const std::string kRange = kOctet + "(\\." + kOctet + "){3}/(3[0-2]|[12]?[0-9])";
const std::string kBypass =
    "10.0.0.0/16,10.1.0.0/16,10.2.0.0/16,10.3.0.0/16,10.4.0.0/16,10.5.0.0/16,10.6.0.0/16,"
    "10.7.0.0/16,10.8.0.0/16,10.9.0.0/16,192.168.0.0/16,172.16.0.0/12";

TEST(RegexCost, AChargeIsWhatTheMatcherDoesAndNoClockSeesIt) {
    const struct {
        std::string expression;
        std::string value;
        uint64_t least;
        uint64_t most;
    } cases[] = {
        {"udp|tcp", "tcp", 5, 60},
        {kRange + "(," + kRange + ")*", kBypass, 500, 2'500},  // compiling it is half
        {"(a?){19}a{19}", std::string(19, 'a'), 2'000'000, 2'400'000},
        {"(?:a{65535}|a{65535}){2}", std::string(65'535 * 2, 'a'), 10'000, 15'000},  // each character read thrice
        {"(?:a|a){0,12}(?:a{30000}b|a*)", std::string(40'000, 'a') + "c", 5'000'000, 100'000'000},  // reads in vain
        {"(?i)" + kEveryCharacterClass, "A", 250'000, 300'000},
    };
    for (const auto& [expression, value, least, most] : cases) {
        const uint64_t charged = charge(expression, value);
        EXPECT_GE(charged, least) << expression.substr(0, 40);
        EXPECT_LE(charged, most) << expression.substr(0, 40);
        // The budget's owner is asked as the match goes: holding the thread there, as a busy machine or a preemption
        // would, changes nothing.
        const auto held = [asked = 0]() mutable {
            if (asked++ < 3) std::this_thread::sleep_for(20ms);
            return false;
        };
        EXPECT_EQ(charge(expression, value, held), charged);
    }
}

}  // namespace
