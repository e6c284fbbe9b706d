#include "gui/settings/model/regex_match.h"

#include <pcre2.h>

#include <cstdint>

#include "common/owner.h"

namespace {

// PCRE2 backtracks on the heap, where std::regex would overflow the stack.
constexpr uint32_t kHeapLimitKiB = 64 * 1024;
constexpr uint32_t kStepLimit = 2'000'000;

constexpr uint32_t kEcmaScript =
    PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY;
constexpr uint32_t kWholeText = PCRE2_ANCHORED | PCRE2_ENDANCHORED;
constexpr uint32_t kUnicode = PCRE2_UTF | PCRE2_NEVER_BACKSLASH_C;

using Pattern = common::Pointer<pcre2_code, pcre2_code_free>;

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

}  // namespace

bool matches_whole(std::string_view expression, std::string_view value) {
    const Pattern pattern = compile(expression);
    const common::Pointer<pcre2_match_context, pcre2_match_context_free> limits(pcre2_match_context_create(nullptr));
    const common::Pointer<pcre2_match_data, pcre2_match_data_free> match(pcre2_match_data_create(1, nullptr));
    if (!pattern || !limits || !match) return false;

    pcre2_set_heap_limit(limits.get(), kHeapLimitKiB);
    pcre2_set_match_limit(limits.get(), kStepLimit);
    return pcre2_match(pattern.get(), characters(value), value.size(), 0, 0, match.get(), limits.get()) >= 0;
}
