// Matches text against a regular expression that cannot be trusted.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <utility>

// Matching work that many matches share, such as the rules of one reply: each match alone is cheap enough, but
// thousands of them are not. Counted in the matcher's steps, and stopped at once when its owner cancels.
class MatchBudget {
public:
    explicit MatchBudget(uint64_t steps, std::function<bool()> cancelled = {})
        : steps_left_(steps), cancelled_(std::move(cancelled)) {}

    uint64_t steps_left() const { return steps_left_; }
    bool cancelled() const { return cancelled_ && cancelled_(); }

    // Throws MatchBudgetSpent when fewer than `steps` are left, and MatchingCancelled once its owner cancelled.
    void spend(uint64_t steps);

private:
    uint64_t steps_left_;
    std::function<bool()> cancelled_;
};

struct MatchBudgetSpent : std::runtime_error {
    MatchBudgetSpent() : std::runtime_error("The matching work of the budget is spent") {}
};

struct MatchingCancelled : std::runtime_error {
    MatchingCancelled() : std::runtime_error("The matching was cancelled") {}
};

// Whether the whole value matches the ECMAScript expression; both are UTF-8. False as well when the expression does
// not compile, or when matching would take unreasonable time or memory.
bool matches_whole(std::string_view expression, std::string_view value);

// The same, paid from the budget, which it may leave spent by throwing as `MatchBudget::spend` does.
bool matches_whole(std::string_view expression, std::string_view value, MatchBudget& budget);

// The step limits of the attempts at one match under a budget: each ten times the last, up to the limit of a match
// alone. A cheap match costs the budget the first; one that a limit stops is tried again under the next, so the
// work done is at most 1.12 times what the budget is charged.
inline constexpr uint32_t kFirstAttemptSteps = 100;
inline constexpr uint32_t kMatchSteps = 2'000'000;

// A step may scan the whole value, one character in a nanosecond or so, where a step alone takes 35 ns: an attempt
// at a long value is charged for each step as if it scanned the value twice.
inline constexpr uint64_t kCharactersPerStep = 16;

constexpr uint64_t attempt_cost(uint32_t steps, std::size_t value_size) {
    return steps * (1 + value_size / kCharactersPerStep);
}

// Compiling is charged for its time as matching would take it: a caseless class of all characters takes 120 ms.
inline constexpr std::chrono::nanoseconds kStepTime{35};

constexpr uint64_t steps_taking(std::chrono::nanoseconds work) {
    return static_cast<uint64_t>(std::max(work, std::chrono::nanoseconds::zero()) / kStepTime);
}
