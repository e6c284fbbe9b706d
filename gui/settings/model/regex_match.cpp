#include "gui/settings/model/regex_match.h"

#include <pcre2.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "common/owner.h"

namespace {

// PCRE2 backtracks on the heap, where std::regex would overflow the stack.
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
constexpr uint32_t kAttemptGrowth = 10;

constexpr uint32_t kEcmaScript =
    PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY;
constexpr uint32_t kWholeText = PCRE2_ANCHORED | PCRE2_ENDANCHORED;
constexpr uint32_t kUnicode = PCRE2_UTF | PCRE2_NEVER_BACKSLASH_C;

using Pattern = common::Pointer<pcre2_code, pcre2_code_free>;
using MatchContext = common::Pointer<pcre2_match_context, pcre2_match_context_free>;
using MatchData = common::Pointer<pcre2_match_data, pcre2_match_data_free>;

PCRE2_SPTR characters(std::string_view text) {
    return reinterpret_cast<PCRE2_SPTR>(text.empty() ? "" : text.data());
}

Pattern compile(std::string_view expression) {
    const common::Pointer<pcre2_compile_context, pcre2_compile_context_free> context(
        pcre2_compile_context_create(nullptr));
    if (!context) return nullptr;
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANYCRLF);  // "." matches neither CR nor LF

    int error = 0;
    PCRE2_SIZE error_offset = 0;
    return Pattern(pcre2_compile(characters(expression), expression.size(), kEcmaScript | kWholeText | kUnicode, &error,
                                 &error_offset, context.get()));
}

// One compiled expression, matched under step limits of the caller's choice.
class Matcher {
public:
    explicit Matcher(std::string_view expression)
        : pattern_(compile(expression)),
          limits_(pcre2_match_context_create(nullptr)),
          match_(pcre2_match_data_create(1, nullptr)) {
        if (limits_) pcre2_set_heap_limit(limits_.get(), kHeapLimitKiB);
    }

    bool usable() const { return pattern_ && limits_ && match_; }

    // PCRE2's result: a match, no match, or PCRE2_ERROR_MATCHLIMIT when the steps ran out.
    int match(std::string_view value, uint32_t steps) const {
        pcre2_set_match_limit(limits_.get(), steps);
        return pcre2_match(pattern_.get(), characters(value), value.size(), 0, 0, match_.get(), limits_.get());
    }

private:
    Pattern pattern_;
    MatchContext limits_;
    MatchData match_;
};

}  // namespace

void MatchBudget::spend(uint64_t steps) {
    if (cancelled()) throw MatchingCancelled();
    if (steps > steps_left_) throw MatchBudgetSpent();
    steps_left_ -= steps;
}

bool matches_whole(std::string_view expression, std::string_view value) {
    const Matcher matcher(expression);
    return matcher.usable() && matcher.match(value, kMatchSteps) >= 0;
}

bool matches_whole(std::string_view expression, std::string_view value, MatchBudget& budget) {
    const auto compiling = std::chrono::steady_clock::now();
    const Matcher matcher(expression);
    budget.spend(steps_taking(std::chrono::steady_clock::now() - compiling));
    if (!matcher.usable()) return false;
    for (uint32_t steps = kFirstAttemptSteps;; steps = std::min(steps * kAttemptGrowth, kMatchSteps)) {
        budget.spend(attempt_cost(steps, value.size()));
        const int result = matcher.match(value, steps);
        if (result != PCRE2_ERROR_MATCHLIMIT || steps == kMatchSteps) return result >= 0;
    }
}
