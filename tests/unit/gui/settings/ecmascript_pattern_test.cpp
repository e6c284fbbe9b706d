#include "gui/settings/model/ecmascript_pattern.h"

#include <gtest/gtest.h>

#include <string>

#include "gui/settings/model/regex_cost.h"
#include "gui/settings/model/regex_match.h"

namespace {

// What ECMAScript (without the "u" flag) answers for an expression and a value matched whole.
enum class Answer { Refused, Matches, Fails };

struct Case {
    std::string expression;
    std::string value;
    Answer answer;
};

void expect_answers(const std::vector<Case>& cases) {
    for (const auto& [expression, value, answer] : cases) {
        const bool compiles = pcre_pattern_of(expression).has_value();
        EXPECT_EQ(compiles, answer != Answer::Refused) << expression;
        EXPECT_EQ(matches_whole(expression, value), answer == Answer::Matches) << expression << " on " << value;
        MatchBudget budget(kMatchSteps);
        EXPECT_EQ(matches_whole(expression, value, budget), answer == Answer::Matches) << expression;
    }
}

TEST(EcmaScriptPattern, WhatTheGrammarTakesMatchesAsItWould) {
    using enum Answer;
    expect_answers({
        {"[a-z]+", "abc", Matches},
        {"[a-z]+", "abc1", Fails},  // whole, not a search
        {"udp|tcp", "tcp", Matches},
        {"a|", "", Matches},
        {"()", "", Matches},
        {"a{2,3}", "aaa", Matches},
        {"a{2,3}", "aaaa", Fails},
        {"a{2,}", "aaaaa", Matches},
        {"a{2}", "aa", Matches},
        {"a*?b", "aab", Matches},
        {"a+?", "aaa", Matches},
        {"(?:ab)+", "abab", Matches},
        {"(a)\\1", "aa", Matches},
        {"(a)\\1", "a", Fails},
        {"\\1(a)", "a", Matches},    // a later group is not set yet: the empty text
        {"(a)?b\\1", "b", Matches},  // an unset group too
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\\10", "abcdefghijj", Matches},
        {"(?=a)[a-z]", "a", Matches},
        {"(?!a)[a-z]", "a", Fails},
        {"(?=(a))a\\1", "aa", Matches},  // the lookahead's group is set
        {"^abc$", "abc", Matches},
        {"a$b", "a\nb", Fails},  // "$" is the end of the value only
        {"\\d+", "123", Matches},
        {"\\D\\W\\S", "a!x", Matches},
        {"\\w+", "abc_1", Matches},
        {"a\\b", "a", Matches},
        {"a\\Bb", "ab", Matches},
        {".", "\xC3\xA9", Matches},
        {".", "\n", Fails},
        {".", "\r", Fails},
        {".", "\xE2\x80\xA8", Fails},  // U+2028
        {"\\cJ", "\n", Matches},
        {"\\ca", "\x01", Matches},
        {"\\v", "\x0B", Matches},
        {"\\v", "\n", Fails},
        {"\\f\\n\\r\\t", "\f\n\r\t", Matches},
        {"\\x41\\u0042", "AB", Matches},
        {"\\u00e9", "\xC3\xA9", Matches},
        {"\\0", std::string(1, '\0'), Matches},
        {"[\\b]", "\b", Matches},
        {"[]", "", Fails},
        {"[]", "a", Fails},
        {"[^]", "\n", Matches},
        {"[-a]", "-", Matches},
        {"[a-]", "-", Matches},
        {"[\\d-]", "-", Matches},
        {"[%--]", ",", Matches},
        {"[a-c-e]", "-", Matches},
        {"[^a-c]", "d", Matches},
        {"[\\]\\\\^]", "^", Matches},
        {"[\\u0100-\\u01ff]", "\xC4\x80", Matches},
        {"[\\s\\S]", "\xE4\xB8\x80", Matches},
        {"\\/\\-\\$\\.\\*\\(\\)\\[\\{\\|\\?\\+\\^", "/-$.*()[{|?+^", Matches},
        {"(?:x|y)*z", "xyxz", Matches},
        {"\xE4\xB8\x80+", "\xE4\xB8\x80\xE4\xB8\x80", Matches},
        {".*a", std::string(3'000, 'b') + "a", Matches},
        {".+b.{2,}", "ab" + std::string(2'049, 'c'), Matches},
        {".{2,}", "a", Fails},
        {"(?=a)b?a", "a", Matches},  // a lookahead first, and a least length of one
        {"(?=a)b*a", "a", Matches},
        {"(?!b)(?=a)(b?)a", "a", Matches},
        {"(a)+\\1", "aa", Matches},  // a repeat that cannot match nothing sets its groups as ECMAScript does
        {"(a|b)*\\1", "abb", Matches},
        {"(a?){2}\\1", "a", Matches},  // no turn past the least
        {"(a)(?:\\1?)*", "aaa", Matches},
        {"(?:a?)*(b)\\1", "bb", Matches},
        {"(a?)*", "aa", Matches},
        {"[\xF0\x9F\x98\x80-]", "-", Matches},  // U+1F600 and "-", no range
    });
}

TEST(EcmaScriptPattern, WhatTheGrammarRefusesIsRefused) {
    using enum Answer;
    std::vector<Case> cases;
    for (const char* expression : {
             "(",
             ")",
             "a)",
             "[a",
             "a**",
             "a*+",
             "a+*",
             "a???",
             "+a",
             "*",
             "?",
             "a{2}{3}",
             "{2}",
             "x{2,1}",
             "a|*",
             "(?i)a",
             "(?i:a)",
             "(?P<n>a)",
             "(?#c)",
             "(?>a)",
             "(?|a)",
             "(?1)",
             "(?R)",
             "(?(1)a|b)",
             "(?s).",
             "(*F)",
             "(*FAIL)",
             "(*UTF)a",
             "(?:(?1)(*F)|){2}(a)",
             "\\X",
             "\\R",
             "\\p{L}",
             "\\P{L}",
             "\\pL",
             "\\Q.\\E",
             "\\h",
             "\\H",
             "\\K",
             "\\A",
             "\\z",
             "\\Z",
             "\\G",
             "\\e",
             "\\a",
             "\\o{101}",
             "\\N",
             "\\g1",
             "\\g{1}(a)",
             "\\k<n>",
             "\\x{41}",
             "\\u{41}",
             "\\xZ1",
             "\\x4",
             "\\u12",
             "\\c1",
             "\\c_",
             "\\c",
             "\\_",
             "\\i",
             "\\1",
             "(a)\\2",
             "\\8",
             "\\01",
             "a\\",
             "[\\d-z]",
             "[a-\\d]",
             "[z-a]",
             "[\\B]",
             "[\\1]",
             "[\\k]",
             "[\\x{41}]",
             "[\\p{L}]",
             "[\\Q]\\E]",
             "^*",
             "$+",
             "\\b+",
             "\\B{2}",
             "(?=a)*",
             "(?!a){2}",
             "(?=a)?",
             "[\xF0\x9F\x98\x80-\xF0\x9F\x98\x8F]",  // U+1F600 to U+1F60F: out of order as halves of pairs
             "[\\uD83D\\uDE00-\\uD83D\\uDE4F]",
             "[,-\xF0\x9F\x98\x80-:]",
             "\\\xC3\xA9",  // an escaped letter outside ASCII
             "\xC3",        // not UTF-8
         }) {
        cases.push_back({expression, "a", Refused});
    }
    expect_answers(cases);
}

// ECMAScript answers otherwise here; each is decided in the source of the reading.
TEST(EcmaScriptPattern, WhereThisReadingDepartsFromTheGrammar) {
    using enum Answer;
    // Annex B's leniency for a bracket or brace that begins nothing, which web browsers and the earlier matcher took.
    expect_answers({
        {"]", "]", Matches},
        {"}", "}", Matches},
        {"a{", "a{", Matches},
        {"{", "{", Matches},
        {"a{,5}", "a{,5}", Matches},
        {"x{1,x}", "x{1,x}", Matches},
        {"{}*", "{}}", Matches},
        {"[[:alpha:]]", ":]", Matches},  // a class of five characters, then "]"
    });
    // Refused though ECMAScript takes them.
    expect_answers({
        {"(?<n>a)", "a", Refused},
        {"(?<=a)b", "ab", Refused},
        {"(?<!a)b", "b", Refused},
        {"\\\xE2\x82\xAC", "\xE2\x82\xAC", Refused},  // an escaped euro sign
        {"\\ud800", "a", Refused},                    // half a surrogate pair
        {"a{65536}", "a", Refused},
        // ECMAScript matches both: a range to the first half of U+1F600's pair, then the other half.
        {"[a-\xF0\x9F\x98\x80]", "a", Refused},
        {"[\\u0041-\\ud83d\\ude00]", "A", Refused},
        {std::string(251, '(') + std::string(251, ')'), "", Refused},
    });
    // Characters are code points, and "\s" and "\w" are ASCII's.
    expect_answers({
        {".", "\xF0\x9F\x98\x80", Matches},  // two code units to ECMAScript
        {"\\ud83d\\ude00", "\xF0\x9F\x98\x80", Matches},
        {"[\\ud83d\\ude00]", "\xF0\x9F\x98\x80", Matches},
        {"\\s", "\xC2\xA0", Fails},  // a no-break space is white space to ECMAScript
    });
    // ECMAScript fails a turn of a repeat past its least that matches nothing; PCRE2 takes one such turn, with what it
    // set in its groups, and answers otherwise. A reference to such a group is refused.
    expect_answers({
        {"(a?)+\\1", "a", Refused},              // ECMAScript fails, PCRE2 matches
        {"(a*)*\\1", "a", Refused},              // fails, matches
        {"(|b)*\\1", "b", Refused},              // fails, matches
        {"(?=(a?)*)\\1", "a", Refused},          // matches, fails
        {"(?:(?=(a)))?a\\1", "aa", Refused},     // fails, matches
        {"(?=(?:|a)*(a?))\\1a", "aa", Refused},  // fails, matches: the lookahead finds (a?) first at another place
    });
    // A group keeps what it took in an earlier turn of its repeat, where ECMAScript forgets it at each turn.
    expect_answers({
        {"(?:(a)|b)+\\1", "ab", Fails},
        {"(?:(a)|b)+\\1", "aba", Matches},
    });
}

TEST(EcmaScriptPattern, PcreIsGivenItsOwnSyntax) {
    const std::pair<std::string, std::string> cases[] = {
        {"a.b", "a[^\\x0a\\x0d\xE2\x80\xA8\xE2\x80\xA9]b"},
        {"\\v\\x41\\u00e9\\cA", "\\x0bA\xC3\xA9\\x01"},
        {"(a)\\1{2,}", "(a)\\g{1}{2,}"},
        {"[\\b-]{3,3}?", "[\\x08\\-]{3}?"},
        {"]{", "\\]\\{"},
        {"[]|[^]", "[^\\x00-\xF4\x8F\xBF\xBF]|[\\x00-\xF4\x8F\xBF\xBF]"},
        {"[\\u0100]+", "[\xC4\x80](?:[\xC4\x80]{1024})*[\xC4\x80]{0,1023}"},  // read in runs, between callouts
        {"[\\u0100]*?", "[\xC4\x80]*?"},
    };
    for (const auto& [expression, written] : cases) {
        EXPECT_EQ(pcre_pattern_of(expression).value().text, written) << expression;
    }
}

// PCRE2 writes a group repeated from m to n times out as copies, each past the m-th nested in the one before, and the
// limit of nesting counts them where the group can match nothing; ECMAScript takes each of these.
TEST(EcmaScriptPattern, TheNestingCountsTheCopiesOfARepeatedGroupThatCanMatchNothing) {
    using enum Answer;
    expect_answers({
        {"(?:a?){1,1500}|ai", "ai", Refused},
        {"(?:a?){1,2000}", "ai", Refused},
        {"(a?){114,739}", "a", Refused},
        {"(?:a?){1,251}", "a", Refused},
        {"(?:a?){0,250}", "a", Refused},
        {"(?:a?b?){1,251}", "ab", Refused},
        {"(?:,?\\d*){0,251}", ",1", Refused},
        {"((?:a?){1,5}){0,245}", "a", Refused},  // 5 deep in each of 245 nested copies, in a group of its own
        {"(?=(?:a?){1,250})a", "a", Refused},
        {"(?:a?){1,250}", "a", Matches},
        {"(?:a?){1,250}?b", "ab", Matches},
        {"((?:a?){1,5}){0,244}", "a", Matches},
        {"(?:a?){250}|ai", "ai", Matches},  // copies side by side
        {"(?:a?){250,}", "a", Matches},
        {"(?:a?){0,1}", "a", Matches},
        {"a{1,65535}", "aa", Matches},  // a repeat of one item is no copies
    });
    // Each way a group can match nothing counts its copies: an empty choice, a repeat, an assertion, a reference.
    expect_answers({
        {"(?:a|){0,251}", "a", Refused},
        {"(?:|a){0,251}", "a", Refused},
        {"(?:a|(?:b|)){0,251}", "a", Refused},
        {"(?:a*){0,251}", "a", Refused},
        {"(?:a{0,2}){0,251}", "a", Refused},
        {"(?:[]?){0,251}", "a", Refused},
        {"(?:\\b){0,251}", "a", Refused},
        {"(?:^){0,251}", "a", Refused},
        {"(?:$){0,251}", "a", Refused},
        {"(?:(?=a)){0,251}", "a", Refused},
        {"(?:(?!b)){0,251}", "a", Refused},
        {"(a)(?:\\1){0,251}", "a", Refused},
        {"(?:(?:a|){2}){0,251}", "a", Refused},
        {"(?:a+?){0,300}", "aaa", Matches},
        {"(?:(?=a)a|b){0,300}", "aba", Matches},
        {"(?:a(?!b)){0,300}", "aaa", Matches},
        {"(?:(a)\\1?){0,300}", "aaa", Matches},
    });
    // A copy of a group that cannot match nothing takes a character of the value at least: lists of any length.
    const std::string list_of_300 = [] {
        std::string list = "1";
        for (int item = 1; item < 300; ++item) list += "," + std::to_string(item);
        return list;
    }();
    expect_answers({
        {"(?:,\\d+){0,300}", ",1,22,333", Matches},
        {"(?:,\\d+){0,300}", "", Matches},
        {"(?:,\\d+){0,300}", ",1,", Fails},
        {"^\\d+(?:,\\d+){0,299}$", "1,2,3", Matches},
        {"^\\d+(?:,\\d+){0,299}$", list_of_300, Matches},
        {"^\\d+(?:,\\d+){0,299}$", list_of_300 + ",300", Fails},
        {"(?:[a-z0-9-]+\\.){1,400}[a-z]+", "www.example.com", Matches},
        {"(?:[a-z0-9-]+\\.){1,400}[a-z]+", "com", Fails},
        {"(?:,\\d*){0,251}", ",1,,2", Matches},
        {"(?:(?:a?){1,200}b){0,3}", "abaab", Matches},  // 200 nested copies in each of 3
    });
}

// A group's capture is sure where no later turn of a repeat can overwrite it: under a single turn that takes nothing,
// and for a reference before the group, which reads nothing but in a later turn of a repeat that holds both.
TEST(EcmaScriptPattern, AReferenceToAGroupThatNoTurnCanOverwriteReadsAsECMAScriptSays) {
    using enum Answer;
    expect_answers({
        {"(a*)?b\\1", "aabaa", Matches},
        {"(a*)?b\\1", "aaba", Fails},
        {"(a*)?b\\1", "b", Matches},
        {"(a?)?\\1", "aa", Matches},
        {"(a?)?\\1", "a", Fails},
        {"(a?){0,1}\\1", "", Matches},
        {"(a?)??\\1", "aa", Matches},
        {"((a?)?(?:b(a?)*)?)\\2", "aa", Matches},
        {"\\1(a?)*", "aaa", Matches},
        {"\\1(a?)*b", "ab", Matches},
        {"\\2(?:(a)|(b?))*", "b", Matches},
    });
    // ECMAScript forgets a turn that took nothing and what a lookahead in it set; PCRE2 keeps both.
    expect_answers({
        {"(?:(?=(a)))?\\1", "a", Refused},  // ECMAScript fails, PCRE2 matches
        {"(?=(|a)?)\\1a", "aa", Refused},   // matches, fails: the lookahead keeps the turn that took nothing
        {"(?:(a?)?b)*\\1", "abba", Refused},
        {"((a?)?b){2}\\2", "abba", Refused},
        {"(?:\\1(a?))*", "aa", Refused},
    });
}

TEST(EcmaScriptPattern, AClassWeighsTheMembersThatPcreReadsOneByOne) {
    const auto cost_of_class = [](const std::string& expression) {
        const auto pattern = pcre_pattern_of(expression).value();
        return pattern.reading_cost_at(pattern.text.find('['));
    };
    EXPECT_EQ(cost_of_class("[a-z0-9]"), 1u);  // a bitmap
    EXPECT_EQ(cost_of_class("[\\d\\w\\s]"), 1u);
    EXPECT_EQ(cost_of_class("[\\W]"), class_reading_cost(0, 1));
    EXPECT_EQ(cost_of_class("[\\u0100-\\u01ff\\u4e00a-z]"), class_reading_cost(1, 1));
    EXPECT_EQ(cost_of_class("."), class_reading_cost(2, 0));
    EXPECT_EQ(pcre_pattern_of("ab").value().reading_cost_at(1), 1u);
}

}  // namespace
