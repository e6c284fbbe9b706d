// Matches text against a regular expression that cannot be trusted.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

// Matching work that many matches share, such as the rules of one reply: each match alone is cheap enough, but
// thousands of them are not. Counted in the matcher's steps (regex_cost.h), and stopped at once when its owner
// cancels. Behind the count it may have a ceiling of the processor time that its thread spends in its compiles and
// matches (thread_time.h), for work that the count does not know: it is looked at after each compile and now and then
// before an item, at most every `kBetweenCeilingLooks`, and reached throws MatchCeilingReached. Between two looks the
// thread's time counts at the share of the interval spent compiling and matching.
class MatchBudget {
public:
    static constexpr std::chrono::nanoseconds kNoCeiling = std::chrono::nanoseconds::max();
    static constexpr std::chrono::milliseconds kBetweenCeilingLooks{100};

    explicit MatchBudget(uint64_t steps, std::function<bool()> cancelled = {},
                         std::chrono::nanoseconds ceiling = kNoCeiling);
    MatchBudget(const MatchBudget&) = delete;
    MatchBudget& operator=(const MatchBudget&) = delete;
    ~MatchBudget();

    uint64_t steps_left() const { return steps_left_; }
    bool cancelled() const { return cancelled_ && cancelled_(); }

    // Throws MatchBudgetSpent when fewer than `steps` are left, MatchingCancelled once its owner cancelled, and
    // MatchCeilingReached once its thread has spent the ceiling.
    void spend(uint64_t steps);

private:
    friend class BudgetedExpression;
    friend bool matches_whole(std::string_view expression, std::string_view value, MatchBudget& budget);

    // What its matches keep between them.
    struct Memory;

    // While a compile or a match runs: the ceiling counts the thread's time in it alone, not what the owner does
    // between them (such as reading the rest of a reply).
    class Checking {
    public:
        explicit Checking(MatchBudget& budget);
        Checking(const Checking&) = delete;
        Checking& operator=(const Checking&) = delete;
        ~Checking();

    private:
        MatchBudget& budget_;
    };

    void look_at_ceiling();

    uint64_t steps_left_;
    std::function<bool()> cancelled_;
    std::chrono::nanoseconds ceiling_;
    bool looked_ = false;
    std::chrono::nanoseconds thread_at_look_{};  // the thread's processor time at the last look
    std::chrono::steady_clock::time_point last_look_;
    std::chrono::nanoseconds spent_{};  // of the thread's time on compiles and matches, until the last look
    uint32_t checking_ = 0;             // compiles and matches running, one inside another
    std::chrono::steady_clock::time_point checking_since_;
    std::chrono::steady_clock::duration checked_{};  // the time within them since the last look
    uint32_t spends_ = 0;
    std::unique_ptr<Memory> memory_;
};

struct MatchBudgetSpent : std::runtime_error {
    MatchBudgetSpent() : std::runtime_error("The matching work of the budget is spent") {}

protected:
    explicit MatchBudgetSpent(const char* what) : std::runtime_error(what) {}
};

// The budget's thread spent its ceiling of processor time on the matches: the budget counts as spent.
struct MatchCeilingReached : MatchBudgetSpent {
    MatchCeilingReached() : MatchBudgetSpent("The matches took the processor time that the budget allows") {}
};

struct MatchingCancelled : std::runtime_error {
    MatchingCancelled() : std::runtime_error("The matching was cancelled") {}
};

// The steps that one match may take, with or without a budget.
inline constexpr uint32_t kMatchSteps = 2'000'000;

// Whether the whole value matches the ECMAScript expression (default flags); both are UTF-8. False as well when the
// expression is outside ECMAScript's grammar or does not compile (ecmascript_pattern.h), or when matching would take
// unreasonable time or memory.
bool matches_whole(std::string_view expression, std::string_view value);

// The same, paid from the budget, which it may leave spent by throwing as `MatchBudget::spend` does. The budget is
// charged for reading and compiling the expression, or what PCRE2 is given when that is longer (`compile_cost`), then
// for what the matcher does, counted as it goes: a step for each item that it tries (more where it comes out of the
// nested copies of a repeated group, `step_cost_after_copies`), and for every `kCharactersPerStep`
// characters that it reads (the value's check as UTF-8, the distance its place moves between items, and what a failing
// item may have read), each weighed by what the item that read it is (`class_reading_cost`), with more where the
// width of the value's characters changes (`kCharactersPerWidthChange`, at the share of such changes in the value for
// what the items read), and for the fresh memory that it takes for its frames. The budget and its owner's cancel are
// seen before each item.
bool matches_whole(std::string_view expression, std::string_view value, MatchBudget& budget);

// An expression read and compiled once, and matched whole against values each paid from a budget as above; the
// compile is paid when it is made. What the function above does for one value.
class BudgetedExpression {
public:
    BudgetedExpression(std::string_view expression, MatchBudget& budget);
    BudgetedExpression(const BudgetedExpression&) = delete;
    BudgetedExpression& operator=(const BudgetedExpression&) = delete;
    ~BudgetedExpression();

    bool matches_whole(std::string_view value, MatchBudget& budget) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};
