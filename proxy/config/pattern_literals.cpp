#include "proxy/config/pattern_literals.h"

#include <algorithm>
#include <optional>

#include "common/text.h"

namespace drovel {
namespace {

// In a pattern's outline literal characters stand for themselves, and these for everything else.
constexpr char kStart = '^';
constexpr char kEnd = '$';
constexpr char kOther = '?';
constexpr std::string_view kMarks = "^$?";

bool is_one_of(char c, std::string_view characters) {
    return characters.find(c) != std::string_view::npos;
}

bool is_literal(char c) {
    return common::is_letter(c) || common::is_digit(c) || c == '-' || c == '_';
}

// Drops the rest of a character class from `rest`; false for the forms whose end is not plain to see.
bool skip_class(std::string_view& rest) {
    const std::string_view members = rest.substr(0, rest.find(']'));
    if (members.size() == rest.size() || members.empty() || members == "^" || members.ends_with('\\')) return false;
    rest.remove_prefix(members.size() + 1);
    return !common::contains(members, "[") && !common::contains(members, "\\Q") && !common::contains(members, "\\E") &&
           !common::contains(members, "\\c");
}

// Nothing for alternatives outside a group, and for options, verbs and escapes that change how the rest reads.
std::optional<std::string> outline_of(std::string_view rest) {
    std::string outline;
    int depth = 0;
    while (!rest.empty()) {
        const char c = rest.front();
        rest.remove_prefix(1);
        char mark = is_literal(c) || c == kStart || c == kEnd ? c : kOther;
        if (c == '\\') {
            if (rest.empty() || !is_one_of(rest.front(), ".-dDwWsSbB")) return std::nullopt;
            if (!common::is_letter(rest.front())) mark = rest.front();
            rest.remove_prefix(1);
        } else if (c == '(') {
            if (!common::consume(rest, "?:") && (rest.starts_with('?') || rest.starts_with('*'))) return std::nullopt;
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if ((c == '|' && depth == 0) || (c == '[' && !skip_class(rest))) {
            return std::nullopt;
        } else if (is_one_of(c, "*+?{") && !outline.empty()) {
            outline.back() = kOther;  // what is repeated may also be absent
        }
        outline += mark;
    }
    return outline;
}

}  // namespace

PatternLiterals find_pattern_literals(std::string_view pattern) {
    const std::string outline = outline_of(pattern).value_or("");
    PatternLiterals literals;
    if (outline.starts_with(kStart)) {
        const std::string_view rest = std::string_view(outline).substr(1);
        literals.head = rest.substr(0, rest.find_first_of(kMarks));
    }
    if (outline.ends_with(kEnd)) {
        const std::string_view rest = std::string_view(outline).substr(0, outline.size() - 1);
        literals.tail = rest.substr(rest.find_last_of(kMarks) + 1);
    }
    return literals;
}

}  // namespace drovel
