// The reader of a reply's regular expressions, given any bytes: what it takes PCRE2 compiles, and matches the same
// under a budget as without one.
#include <pcre2.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "common/text.h"
#include "gui/settings/model/ecmascript_pattern.h"
#include "gui/settings/model/regex_match.h"

namespace {

// A little of everything the reader's items match, and values that fail late.
constexpr std::array<std::string_view, 7> kValues = {
    "", "a", "ab", "ai", "aaaaaaaaaaaaaaaaaaaa", "-_1 .Z\n\r\t\\", "\xC3\xA9\xE4\xB8\x80\xF0\x9F\x98\x80",
};
constexpr uint64_t kStepsForEachValue = 500'000;
constexpr uint32_t kMeaning = PCRE2_UTF | PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY;  // as in the pattern's text

void require(bool condition) {
    if (!condition) std::abort();
}

// PCRE2 refuses what it writes out beyond its bounds, which the reader leaves to it; any other refusal is the
// reader's fault.
bool is_beyond_pcre_bounds(int error) {
    return error == PCRE2_ERROR_PATTERN_TOO_LARGE || error == PCRE2_ERROR_PARENTHESES_NEST_TOO_DEEP ||
           error == PCRE2_ERROR_PATTERN_TOO_COMPLICATED || error == PCRE2_ERROR_HEAP_FAILED;
}

// Whether PCRE2 compiles it, as the matcher without a budget does and as the budget's does, calling out before each
// item, which makes what it writes out larger.
bool compiles(const PcrePattern& pattern, uint32_t callouts) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.text.data()), pattern.text.size(),
                                     kMeaning | callouts, &error, &offset, nullptr);
    require(code != nullptr || is_beyond_pcre_bounds(error));
    pcre2_code_free(code);
    return code != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view expression = common::as_text({data, size});
    const auto pattern = pcre_pattern_of(expression);
    if (!pattern) return 0;
    require(pattern->reading_costs.size() == pattern->text.size() + 1);
    require(pattern->ending_costs.size() == pattern->text.size() + 1);
    require(pattern->step_costs.size() == pattern->text.size() + 1);
    // Both answers are compared where both matchers compile it; past PCRE2's size only the budget's refuses it.
    if (!compiles(*pattern, 0) || !compiles(*pattern, PCRE2_AUTO_CALLOUT)) return 0;
    for (const std::string_view value : kValues) {
        MatchBudget budget(kStepsForEachValue);
        bool paid = false;
        try {
            paid = matches_whole(expression, value, budget);
        } catch (const MatchBudgetSpent&) {
            continue;
        }
        require(paid == matches_whole(expression, value));
    }
    return 0;
}
