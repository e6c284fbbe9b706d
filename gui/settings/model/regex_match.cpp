#include "gui/settings/model/regex_match.h"

#include <pcre2.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>

#include "common/owner.h"
#include "gui/settings/model/ecmascript_pattern.h"
#include "gui/settings/model/regex_cost.h"
#include "gui/settings/model/thread_time.h"

namespace {

// PCRE2 backtracks on the heap, where std::regex would overflow the stack.
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
constexpr uint64_t kUnchargedMemory = 256 * 1024;

// A budget with a ceiling looks at the clock at every compile, and at one of this many other spends, the matcher's
// callouts: some 40 us of a match at the reference's pace, where the clock costs 0.15 us under Wine.
constexpr uint32_t kSpendsBetweenClockLooks = 1024;

// What the written pattern means (ecmascript_pattern.h).
constexpr uint32_t kMeaning = PCRE2_UTF | PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY;
constexpr uint32_t kWholeText = PCRE2_ANCHORED | PCRE2_ENDANCHORED;
// PCRE2 10.42 reckons too long a least length for some expressions that begin with a lookahead, such as "(?=a)b?a",
// and refuses values that match them before it tries; the checks before a match, left out, save little where the
// match is anchored at both ends and paid by the item.
// PCRE2 10.42's pass that makes repeats possessive where what follows cannot match their character takes time in
// the square of the nested copies of a group that may match nothing ("a?(|){0,240}" compiles in 0.8 ms, and in 3 us
// without it); its backtracking saved is then the matcher's own, seen and charged at each callout.
constexpr uint32_t kNoShortcuts = PCRE2_NO_START_OPTIMIZE | PCRE2_NO_AUTO_POSSESS;

using Pattern = common::Pointer<pcre2_code, pcre2_code_free>;
using MatchContext = common::Pointer<pcre2_match_context, pcre2_match_context_free>;
using MatchData = common::Pointer<pcre2_match_data, pcre2_match_data_free>;
using GeneralContext = common::Pointer<pcre2_general_context, pcre2_general_context_free>;

PCRE2_SPTR characters(std::string_view text) {
    return reinterpret_cast<PCRE2_SPTR>(text.empty() ? "" : text.data());
}

// Counting makes the matcher call out before each item of the expression.
enum class Counting : bool { Off, On };

Pattern compile(const std::optional<PcrePattern>& pattern, Counting counting) {
    if (!pattern) return nullptr;
    const uint32_t options = kMeaning | kWholeText | kNoShortcuts | (counting == Counting::On ? PCRE2_AUTO_CALLOUT : 0);
    int error = 0;
    PCRE2_SIZE error_offset = 0;
    return Pattern(
        pcre2_compile(characters(pattern->text), pattern->text.size(), options, &error, &error_offset, nullptr));
}

std::size_t compiled_size(const Pattern& pattern) {
    std::size_t size = 0;
    return pattern && pcre2_pattern_info(pattern.get(), PCRE2_INFO_SIZE, &size) == 0 ? size : 0;
}

}  // namespace

// The matches of one budget share the memory where PCRE2 keeps its frames, so that only memory it had not taken
// before is fresh, and is charged beyond the first that it takes: that costs less than a millisecond, once.
struct MatchBudget::Memory {
    uint64_t taken = 0;  // charged bytes, since the last look
    uint64_t at_hand = kUnchargedMemory;
    GeneralContext allocator;
    MatchData match;

    Memory() : allocator(pcre2_general_context_create(&take, &give_back, this)) {
        if (allocator) match.reset(pcre2_match_data_create(1, allocator.get()));
    }

    static void* take(PCRE2_SIZE size, void* memory) {
        auto& self = *static_cast<Memory*>(memory);
        const uint64_t uncharged = std::min<uint64_t>(size, self.at_hand);
        self.at_hand -= uncharged;
        self.taken += size - uncharged;
        return std::malloc(size);
    }
    static void give_back(void* block, void*) { std::free(block); }
};

namespace {

// The work of one match, told by the matcher's callouts and paid from the budget before each item. Nothing may be
// thrown through the matcher: what the budget throws is kept, and ends the match.
class WorkCounter {
public:
    WorkCounter(const PcrePattern& pattern, std::string_view value, MatchBudget& budget, uint64_t& memory_taken)
        : pattern_(pattern),
          value_size_(value.size()),
          width_changes_(width_changes(value)),
          budget_(budget),
          memory_taken_(memory_taken),
          characters_(value.size() * kCharactersPerCheckedByte + width_changes_ * kCharactersPerWidthChange) {
        memory_taken_ = 0;
    }

    static int on_item(pcre2_callout_block* block, void* counter) {
        return static_cast<WorkCounter*>(counter)->count(*block);
    }

    // Pays what is left; rethrows what the budget threw during the match.
    void settle() {
        if (refusal_) std::rethrow_exception(refusal_);
        charge();
    }

private:
    // The distance that the place moved since the last callout is read by the item tried there, at its cost, or by
    // the lazy repeat just before this item, which took more when the item failed.
    int count(const pcre2_callout_block& block) {
        const std::size_t place = block.current_position;
        const std::string_view item =
            std::string_view(pattern_.text).substr(block.pattern_position, block.next_item_length);
        const uint64_t moved = place > place_ ? place - place_ : place_ - place;
        const uint32_t moved_cost =
            place > place_ ? std::max(last_cost_, pattern_.ending_cost_at(block.pattern_position)) : last_cost_;
        const uint32_t cost = pattern_.reading_cost_at(block.pattern_position);
        const uint64_t scanned = scan_before_failing(item, value_size_ - place);
        characters_ += moved * moved_cost + scanned * cost + mixed_widths_read(moved + scanned) +
                       reference_turns(item, group_length(block, referenced_group(item)), value_size_ - place) *
                           kCharactersPerReferenceTurn;
        place_ = place;
        last_cost_ = cost;
        steps_ += pattern_.step_cost_at(block.pattern_position);
        try {
            charge();
            return 0;
        } catch (...) {
            refusal_ = std::current_exception();
            return PCRE2_ERROR_CALLOUT;
        }
    }

    // The length of what the group took, as the matcher holds it before the item: none where it is unset.
    static std::size_t group_length(const pcre2_callout_block& block, uint32_t group) {
        if (group == 0 || group >= block.capture_top) return 0;
        const PCRE2_SIZE start = block.offset_vector[2 * group];
        const PCRE2_SIZE end = block.offset_vector[2 * group + 1];
        return start == PCRE2_UNSET || end < start ? 0 : end - start;
    }

    // What reading `read` bytes of the value costs beyond their characters for the changes of width among them,
    // reckoned at the value's share of them, that reading them one by one would cost more than the matcher does.
    uint64_t mixed_widths_read(uint64_t read) const {
        return width_changes_ == 0 ? 0 : read * width_changes_ * kCharactersPerWidthChange / value_size_;
    }

    void charge() {
        memory_ += std::exchange(memory_taken_, 0);
        const uint64_t due = steps_ + characters_ / kCharactersPerStep + memory_ / kFreshBytesPerStep;
        budget_.spend(due - charged_);
        charged_ = due;
    }

    const PcrePattern& pattern_;
    std::size_t value_size_;
    uint64_t width_changes_;  // of the value
    MatchBudget& budget_;
    uint64_t& memory_taken_;
    uint64_t steps_ = 0;
    uint64_t characters_;  // the value's check as UTF-8 reads it all, changes of width included
    uint64_t memory_ = 0;
    uint64_t charged_ = 0;
    std::size_t place_ = 0;
    uint32_t last_cost_ = 1;
    std::exception_ptr refusal_;
};

// One compiled expression, matched under the limit of a match alone.
class Matcher {
public:
    Matcher(std::string_view expression, Counting counting)
        : written_(pcre_pattern_of(expression)),
          pattern_(compile(written_, counting)),
          limits_(pcre2_match_context_create(nullptr)) {
        if (!limits_) return;
        pcre2_set_heap_limit(limits_.get(), kHeapLimitKiB);
        pcre2_set_match_limit(limits_.get(), kMatchSteps);
    }

    bool usable() const { return pattern_ && limits_; }
    // Whether the reader took the expression, so that PCRE2 compiled it.
    bool read() const { return written_.has_value(); }
    const PcrePattern& written() const { return *written_; }
    // What is read to compile it: the expression, then what PCRE2 is given, which may be longer.
    std::string_view longer_text(std::string_view expression) const {
        return written_ && written_->text.size() > expression.size() ? std::string_view(written_->text) : expression;
    }
    std::size_t size() const { return compiled_size(pattern_); }

    bool matches(std::string_view value, pcre2_match_data* match) const {
        return match && pcre2_match(pattern_.get(), characters(value), value.size(), 0, 0, match, limits_.get()) >= 0;
    }

    bool matches(std::string_view value, pcre2_match_data* match, WorkCounter& counter) const {
        pcre2_set_callout(limits_.get(), &WorkCounter::on_item, &counter);
        const bool matched = matches(value, match);
        pcre2_set_callout(limits_.get(), nullptr, nullptr);
        counter.settle();
        return matched;
    }

private:
    std::optional<PcrePattern> written_;
    Pattern pattern_;
    MatchContext limits_;
};

}  // namespace

MatchBudget::MatchBudget(uint64_t steps, std::function<bool()> cancelled, std::chrono::nanoseconds ceiling)
    : steps_left_(steps), cancelled_(std::move(cancelled)), ceiling_(ceiling), memory_(std::make_unique<Memory>()) {}

MatchBudget::~MatchBudget() = default;

void MatchBudget::spend(uint64_t steps) {
    if (cancelled()) throw MatchingCancelled();
    if (steps > steps_left_) throw MatchBudgetSpent();
    steps_left_ -= steps;
    if (++spends_ % kSpendsBetweenClockLooks == 0) look_at_ceiling();
}

MatchBudget::Checking::Checking(MatchBudget& budget) : budget_(budget) {
    if (budget_.ceiling_ != kNoCeiling && budget_.checking_++ == 0) {
        budget_.checking_since_ = std::chrono::steady_clock::now();
    }
}

MatchBudget::Checking::~Checking() {
    if (budget_.ceiling_ != kNoCeiling && --budget_.checking_ == 0) {
        budget_.checked_ += std::chrono::steady_clock::now() - budget_.checking_since_;
    }
}

// The steady clock first, which costs 0.15 us under Wine, and the thread's time, which costs 25 us, no more often
// than `kBetweenCeilingLooks`: a wait for Wine's server on a busy machine may take milliseconds. The thread's time
// since the last look counts at the share of the interval that compiles and matches took, so that a reply whose
// servers take long to read between its rules is not held to the ceiling for them.
void MatchBudget::look_at_ceiling() {
    if (ceiling_ == kNoCeiling) return;
    const auto now = std::chrono::steady_clock::now();
    if (looked_ && now - last_look_ < kBetweenCeilingLooks) return;
    const std::chrono::nanoseconds thread = thread_processor_time();
    if (checking_ > 0) {
        checked_ += now - checking_since_;
        checking_since_ = now;
    }
    if (looked_) {
        const auto interval = std::chrono::duration<double>(now - last_look_);
        const double share = std::min(1.0, std::chrono::duration<double>(checked_) / interval);
        spent_ += std::chrono::duration_cast<std::chrono::nanoseconds>((thread - thread_at_look_) * share);
    }
    looked_ = true;
    last_look_ = now;
    thread_at_look_ = thread;
    checked_ = {};
    if (spent_ > ceiling_) throw MatchCeilingReached();
}

bool matches_whole(std::string_view expression, std::string_view value) {
    const Matcher matcher(expression, Counting::Off);
    const MatchData match(pcre2_match_data_create(1, nullptr));
    return matcher.usable() && matcher.matches(value, match.get());
}

bool matches_whole(std::string_view expression, std::string_view value, MatchBudget& budget) {
    const MatchBudget::Checking checking(budget);
    return BudgetedExpression(expression, budget).matches_whole(value, budget);
}

struct BudgetedExpression::Compiled {
    explicit Compiled(std::string_view expression) : matcher(expression, Counting::On) {}

    Matcher matcher;
};

BudgetedExpression::BudgetedExpression(std::string_view expression, MatchBudget& budget) {
    const MatchBudget::Checking checking(budget);
    compiled_ = std::make_unique<Compiled>(expression);
    const Matcher& matcher = compiled_->matcher;
    const uint64_t fixed = !matcher.read() ? 0 : matcher.usable() ? kStepsPerCompile : kStepsPerFailedCompile;
    budget.spend(compile_cost(matcher.longer_text(expression), matcher.size()) + fixed);
    budget.look_at_ceiling();
}

BudgetedExpression::~BudgetedExpression() = default;

bool BudgetedExpression::matches_whole(std::string_view value, MatchBudget& budget) const {
    const Matcher& matcher = compiled_->matcher;
    if (!matcher.usable()) return false;
    const MatchBudget::Checking checking(budget);
    MatchBudget::Memory& memory = *budget.memory_;
    WorkCounter counter(matcher.written(), value, budget, memory.taken);
    return matcher.matches(value, memory.match.get(), counter);
}
