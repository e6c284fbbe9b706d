#include "gui/settings/model/regex_match.h"

#include <pcre2.h>

#include <cstdint>
#include <exception>

#include "common/owner.h"
#include "gui/settings/model/regex_cost.h"

namespace {

// PCRE2 backtracks on the heap, where std::regex would overflow the stack.
constexpr uint32_t kHeapLimitKiB = 64 * 1024;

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

// Counting makes the matcher call out before each item of the expression.
enum class Counting : bool { Off, On };

Pattern compile(std::string_view expression, Counting counting) {
    const common::Pointer<pcre2_compile_context, pcre2_compile_context_free> context(
        pcre2_compile_context_create(nullptr));
    if (!context) return nullptr;
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANYCRLF);  // "." matches neither CR nor LF

    const uint32_t options = kEcmaScript | kWholeText | kUnicode | (counting == Counting::On ? PCRE2_AUTO_CALLOUT : 0);
    int error = 0;
    PCRE2_SIZE error_offset = 0;
    return Pattern(
        pcre2_compile(characters(expression), expression.size(), options, &error, &error_offset, context.get()));
}

std::size_t compiled_size(const Pattern& pattern) {
    std::size_t size = 0;
    return pattern && pcre2_pattern_info(pattern.get(), PCRE2_INFO_SIZE, &size) == 0 ? size : 0;
}

// The work of one match, told by the matcher's callouts and paid from the budget as it grows. Nothing may be thrown
// through the matcher: what the budget throws is kept, and ends the match.
class WorkCounter {
public:
    WorkCounter(std::string_view expression, std::string_view value, MatchBudget& budget)
        : expression_(expression), value_size_(value.size()), budget_(budget), characters_(value.size()) {}

    static int on_item(pcre2_callout_block* block, void* counter) {
        return static_cast<WorkCounter*>(counter)->count(*block);
    }

    // Pays what is left; rethrows what the budget threw during the match.
    void settle() {
        if (refusal_) std::rethrow_exception(refusal_);
        charge();
    }

private:
    int count(const pcre2_callout_block& block) {
        const std::size_t place = block.current_position;
        const std::string_view item = expression_.substr(block.pattern_position, block.next_item_length);
        characters_ +=
            (place > place_ ? place - place_ : place_ - place) + scan_before_failing(item, value_size_ - place);
        place_ = place;
        if (++steps_ % kStepsBetweenCharges != 0) return 0;
        try {
            charge();
            return 0;
        } catch (...) {
            refusal_ = std::current_exception();
            return PCRE2_ERROR_CALLOUT;
        }
    }

    void charge() {
        const uint64_t due = steps_ + characters_ / kCharactersPerStep;
        budget_.spend(due - charged_);
        charged_ = due;
    }

    std::string_view expression_;
    std::size_t value_size_;
    MatchBudget& budget_;
    uint64_t steps_ = 0;
    uint64_t characters_;  // the value's check as UTF-8 reads it all
    uint64_t charged_ = 0;
    std::size_t place_ = 0;
    std::exception_ptr refusal_;
};

// One compiled expression, matched under the limit of a match alone.
class Matcher {
public:
    Matcher(std::string_view expression, Counting counting)
        : pattern_(compile(expression, counting)),
          limits_(pcre2_match_context_create(nullptr)),
          match_(pcre2_match_data_create(1, nullptr)) {
        if (!limits_) return;
        pcre2_set_heap_limit(limits_.get(), kHeapLimitKiB);
        pcre2_set_match_limit(limits_.get(), kMatchSteps);
    }

    bool usable() const { return pattern_ && limits_ && match_; }
    std::size_t size() const { return compiled_size(pattern_); }

    bool matches(std::string_view value) const {
        return pcre2_match(pattern_.get(), characters(value), value.size(), 0, 0, match_.get(), limits_.get()) >= 0;
    }

    bool matches(std::string_view value, WorkCounter& counter) const {
        pcre2_set_callout(limits_.get(), &WorkCounter::on_item, &counter);
        const bool matched = matches(value);
        pcre2_set_callout(limits_.get(), nullptr, nullptr);
        counter.settle();
        return matched;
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
    const Matcher matcher(expression, Counting::Off);
    return matcher.usable() && matcher.matches(value);
}

bool matches_whole(std::string_view expression, std::string_view value, MatchBudget& budget) {
    const Matcher matcher(expression, Counting::On);
    budget.spend(compile_cost(expression, matcher.size()));
    if (!matcher.usable()) return false;
    WorkCounter counter(expression, value, budget);
    return matcher.matches(value, counter);
}
