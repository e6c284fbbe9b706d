#include "gui/settings/model/regex_cost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "gui/settings/model/ecmascript_pattern.h"
#include "gui/settings/model/regex_match.h"

namespace {

using namespace std::chrono_literals;

const std::string kEveryCharacterClass = "[\\u0001-\U0010FFFF]";  // 0x10FFFF characters

// Without flags nothing of ECMAScript's grammar matches regardless of case, so what a caseless class cost to compile
// is no longer paid: an expression that asks for it is refused, for no more than reading it.
TEST(RegexCost, ACaselessClassIsRefusedForReadingIt) {
    const std::string cases[] = {
        "(?i)[a-z]",
        "(?i:x)[a-z0-9_]",
        "(?-i)[^a-c]",
        "(?mi)[\\u0100-\\u01ff][\\x41-\\x{5A}]",
        "(?i)" + kEveryCharacterClass,
        "(?i)[\\d-z]",
        "(?i)\\[a-z]",
        "(?i)[\\]-a]",
        "(?i)[]",
    };
    for (const std::string& expression : cases) {
        MatchBudget budget(1'000'000);
        EXPECT_FALSE(matches_whole(expression, "a", budget)) << expression;
        EXPECT_EQ(budget.steps_left(), 1'000'000 - expression.size()) << expression;
    }
    const std::string written_out = "(?:(?:(?:a{9}){9}){9}){9}";  // 6,561 characters in 18 KB
    EXPECT_EQ(compile_cost(written_out, 17'813), written_out.size() + 17'813 / kCompiledBytesPerStep);
}

// PCRE2 reads the expression as it is written for it, which may be longer: each "." is a class of four characters.
TEST(RegexCost, CompilingIsChargedForTheTextThatPcreReads) {
    for (const std::string& expression : {std::string(200, '.'), std::string("(?:.?){1500}")}) {  // the last too large
        const std::size_t written = pcre_pattern_of(expression).value().text.size();
        MatchBudget budget(1'000'000);
        matches_whole(expression, "", budget);
        EXPECT_GE(1'000'000 - budget.steps_left(), written) << expression;
    }
    // One that PCRE2 gives up as too large writes nothing, and pays for its failure in place of a compile's fixed cost.
    const std::string too_large = pcre_pattern_of("(?:.?){1500}").value().text;
    MatchBudget budget(1'000'000);
    matches_whole("(?:.?){1500}", "", budget);
    EXPECT_EQ(1'000'000 - budget.steps_left(), compile_cost(too_large, 0) + kStepsPerFailedCompile);
}

TEST(RegexCost, AFailingItemIsChargedWhatItMayHaveReadInVain) {
    const struct {
        const char* item;
        std::size_t remaining;
        uint64_t characters;
    } cases[] = {
        {"a", 100, 0},         {"a*", 100, 0},           {"[0-9]{1,3}", 100, 1}, {"a{65535}", 100'000, 65'535},
        {"a{65535}", 70, 70},  {"a{3,}+", 100, 3},       {"\\d{2,5}?", 100, 2},  {"\\1", 40, 40},
        {"\\k<n>", 9, 9},      {"){65535}", 100'000, 0}, {"(?:", 100, 0},        {"\\g{12}{2}", 7, 7},
        {"\u00E9{3}", 100, 6}, {"\u4E01{5,}?", 100, 15}, {"\u4E01{5,}?", 9, 9},  {"[\u00E9]{3}", 100, 3},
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

// 124 single characters that PCRE2 lists (U+4E01 on), and 300,000 characters of three bytes that are not among them.
std::string three_bytes(char32_t character) {
    return {static_cast<char>(0xE0 | character >> 12), static_cast<char>(0x80 | (character >> 6 & 0x3F)),
            static_cast<char>(0x80 | (character & 0x3F))};
}
const std::string kManyMembers = [] {
    std::string members;
    for (char32_t member = 0x4E01; member < 0x4E01 + 124; ++member) members += three_bytes(member);
    return members;
}();
const std::string kLongWide = [] {
    std::string value;
    for (int character = 0; character < 300'000; ++character) value += three_bytes(0x4E00);
    return value;
}();

const std::string kLongTwoBytes = [] {
    std::string value;
    for (int character = 0; character < 35'000; ++character) value += "\u00E9";
    return value;
}();

// Characters of one, two, three and four bytes in turn, each of a width other than the one before: 70 KB.
const std::string kMixedWidths = [] {
    std::string value;
    for (int turn = 0; turn < 7'000; ++turn) value += "a\u00E9\u4E01\U0001F600";
    return value;
}();

TEST(RegexCost, AChargeIsWhatTheMatcherDoesAndNoClockSeesIt) {
    const struct {
        std::string expression;
        std::string value;
        uint64_t least;
        uint64_t most;
    } cases[] = {
        {"udp|tcp", "tcp", 60, 90},                            // most of it the compile's fixed cost
        {kRange + "(," + kRange + ")*", kBypass, 500, 2'500},  // compiling it is half
        {"(a?){19}a{19}", std::string(19, 'a'), 2'000'000, 2'400'000},
        // Each character checked, and read thrice.
        {"(?:a{65535}|a{65535}){2}", std::string(65'535 * 2, 'a'), 14'000, 19'000},
        {"(?:a|a){0,12}(?:a{30000}b|a*)", std::string(40'000, 'a') + "c", 4'000'000, 100'000'000},  // reads in vain
        {"(?:(?:(?:a{9}){9}){9}){30}", "a", 7'000, 8'000},              // all but a few for compiling 59 KB
        {"[^" + kManyMembers + "]*", kLongWide, 3'500'000, 4'800'000},  // each member read for each byte, twice for
                                                                        // runs that were paid before they read
        {"[^a-z]*", kLongWide, 84'000, 86'000},                         // a bitmap: checked, then read
        {"(a|b)*", std::string(200'000, 'a'), 8'000'000, 11'000'000},   // frames of fresh memory, 64 MB
        {"\u00E9{52,}", kLongTwoBytes, 8'700, 8'900},  // checked, then compared at twice a byte's cost: 4,375 alike
        {"\\S+", kMixedWidths, 19'000, 21'500},        // 27,999 changes of width, each checked and read: 4,375 without
        // Coming out of 199 nested copies, at each of 20,299 times: 25 steps more, where 60,702 items are tried.
        {"(?:a?){1,200}|ai", "ai", 500'000, 650'000},
        {"(?:a?){200}|ai", "ai", 40'000, 60'000},  // copies side by side, each left as it is passed
        // A repeated back-reference: each of 65,535 turns compares a byte, half a step a turn.
        {"(a)\\1{65535}", std::string(65'536, 'a'), 34'000, 42'000},
        {"(a)(?:\\1{65535}|b)", std::string(65'536, 'a'), 34'000, 42'000},
        {"(a)\\1*", std::string(300'000, 'a'), 150'000, 200'000},
        {"(a{1000})\\1*", std::string(300'000, 'a'), 9'000, 40'000},  // 300 turns of 1,000 bytes
        {"()\\1{65535}", "", 60, 90},                                 // no turn repeats nothing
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

TEST(RegexCost, TheChangesOfWidthAreCountedWhereverTheyLie) {
    const struct {
        std::string text;
        uint64_t changes;
    } cases[] = {
        {"", 0},
        {"a", 0},
        {"\U0001F600", 0},
        {"a\u00E9", 1},
        {"\u00E9a", 1},
        {"\u4E01\u4E01\u4E01\u4E01a", 1},
        {"\U0001F600\U0001F600\U0001F600a\U0001F600", 2},  // past the first word, and its last byte alone
        {std::string(9, 'a') + "\u00E9" + std::string(9, 'a'), 2},
        {kLongWide, 0},
        {std::string(300'000, 'a'), 0},
        {kMixedWidths, 27'999},
        {kMixedWidths.substr(1), 27'998},
    };
    for (const auto& [text, changes] : cases) EXPECT_EQ(width_changes(text), changes) << text.substr(0, 40);
}

TEST(RegexCost, ComingOutOfNestedCopiesCostsAStepForEveryEightOfThem) {
    const struct {
        uint64_t copies;
        uint32_t cost;
    } cases[] = {{0, 1}, {1, 2}, {8, 2}, {9, 3}, {249, 33}};
    for (const auto& [copies, cost] : cases) EXPECT_EQ(step_cost_after_copies(copies), cost) << copies;
    const struct {
        std::string expression;
        std::string after;  // what the matcher comes out to
        uint64_t copies;
    } groups[] = {{"(?:a?){1,200}|ai", "|ai", 199}, {"(?:x(a){0,9}?)+", ")+", 9}, {"(?:ab){2,7}", "", 5}};
    for (const auto& [expression, after, copies] : groups) {
        const auto pattern = pcre_pattern_of(expression).value();
        const std::size_t out = pattern.text.size() - after.size();
        for (std::size_t place = 0; place <= pattern.text.size(); ++place) {
            EXPECT_EQ(pattern.step_cost_at(place), place == out ? step_cost_after_copies(copies) : 1)
                << expression << " at " << place;
        }
    }
}

// A lazy repeat takes its next character when what follows it fails, and the matcher calls out next for what follows
// again: that character is read at the repeat's cost, as the greedy form reads each of its own.
TEST(RegexCost, ALazyRepeatPaysForWhatItTakesAsTheGreedyOneDoes) {
    const std::string many = "[^" + kManyMembers + "]";
    const uint64_t greedy = charge(many + "*", kLongWide);
    EXPECT_GE(2 * charge(many + "*?b", kLongWide), greedy);
    EXPECT_GE(2 * charge("(?:" + many + "*?)b", kLongWide), greedy);
    EXPECT_GE(2 * charge(many + "{2,}?$", kLongWide), greedy);
    EXPECT_LE(charge("[^a-z]*?b", kLongWide), 2 * charge("[^a-z]*b", kLongWide));  // a bitmap stays cheap
}

// However long the value, a repeat of a class that PCRE2 reads member by member lets its owner stop it between runs
// of a thousand characters, and matches what it did.
TEST(RegexCost, ALongReadingOfAClassIsSeenAsItGoes) {
    for (const std::string repeat : {"*", "+", "{2,}", "{65535,}"}) {
        const std::string expression = "[^" + kManyMembers + "]" + repeat;
        int asked = 0;
        MatchBudget budget(1'000'000'000, [&asked] { return ++asked < 0; });
        EXPECT_TRUE(matches_whole(expression, kLongWide, budget)) << repeat;
        EXPECT_GE(asked, (300'000 - 65'535) / 1'024) << repeat;
        EXPECT_FALSE(matches_whole(expression + "b", kLongWide, budget)) << repeat;
        EXPECT_TRUE(matches_whole(expression + "\u4e00", kLongWide, budget)) << repeat;
        EXPECT_EQ(matches_whole(expression, kLongWide.substr(0, 3)), repeat == "*" || repeat == "+");
    }
}

TEST(RegexCost, ABackReferenceIsChargedEachTurnThatItMayTake) {
    const struct {
        const char* item;
        std::size_t group_length;
        std::size_t remaining;
        uint64_t turns;
    } cases[] = {
        {"\\g{1}", 5, 100, 1},
        {"\\g{1}?", 5, 100, 1},
        {"\\g{1}{3}", 1, 100, 3},
        {"\\g{1}{65535}", 1, 10, 11},
        {"\\g{1}*", 1, 300'000, 300'001},
        {"\\g{2}+?", 4, 40, 11},
        {"\\g{12}{2,}", 10, 95, 10},
        {"\\g{1}{0,7}", 1, 100, 7},
        {"\\g{1}*", 0, 300'000, 1},
        {"\\g{1}{0}", 0, 10, 0},
        {"a{3}", 1, 100, 0},
        {"){65535}", 1, 100, 0},
    };
    for (const auto& [item, group_length, remaining, turns] : cases) {
        EXPECT_EQ(reference_turns(item, group_length, remaining), turns) << item;
    }
    EXPECT_EQ(referenced_group("\\g{12}{2}"), 12u);
    EXPECT_EQ(referenced_group("a{12}"), 0u);
}

// Each turn of the repeat around it compares the rest of the value a byte at a time: 13 s of the matcher, charged
// just under a reply's budget when only the bytes were charged.
TEST(RegexCost, AReferenceRepeatedInARepeatSpendsAReplysBudget) {
    MatchBudget budget(70'000'000);
    EXPECT_THROW(matches_whole("(?:(a)\\1{65535}|a)*", std::string(65'535, 'a'), budget), MatchBudgetSpent);
}

// The budget and its owner's cancel are seen before each item that the matcher tries.
TEST(RegexCost, ACancelIsSeenAtTheNextItem) {
    int asked = 0;
    MatchBudget budget(1'000'000'000, [&asked] { return ++asked > 10; });
    EXPECT_THROW(matches_whole("(a?){19}a{19}", std::string(19, 'a'), budget), MatchingCancelled);
    EXPECT_EQ(asked, 11);
    EXPECT_LE(1'000'000'000 - budget.steps_left(), 200u);  // the compile and nine items
}

}  // namespace
