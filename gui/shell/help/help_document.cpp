#include "gui/shell/help/help_document.h"

#include <algorithm>
#include <array>

#include "common/text.h"
#include "common/utf.h"

namespace {

constexpr char kIntro[] =
    "Messages of the app can end with a code, such as \"Code V34A47\". Type the code or some words of the message in "
    "the search field to see what the message means and what you can do. If that does not help, contact support, and "
    "send the code, a screenshot of the message and the log (View log in the options menu).";
constexpr char kNoMatch[] = "No message code matches the search.";

// The header's shading, the borders, and grey text.
constexpr char kColors[] =
    R"({\colortbl ;\red240\green240\blue240;\red200\green200\blue200;\red110\green110\blue110;})";
constexpr char kBold[] = R"(\b )";
constexpr char kGrey[] = R"(\cf3 )";

constexpr int kCodeColumnTwips = 1080;
constexpr int kNarrowestRestTwips = 480;
constexpr int kMessagePercent = 26;
constexpr int kExplanationPercent = 40;

std::string escape(std::wstring_view text) {
    std::string escaped;
    for (const wchar_t unit : text) {
        if (unit == L'\\' || unit == L'{' || unit == L'}') escaped += '\\';
        if (unit == L'\n') {
            escaped += R"(\line )";
        } else if (unit > 127) {
            escaped += "\\u" + std::to_string(static_cast<int16_t>(unit)) + "?";
        } else if (unit >= L' ') {
            escaped += static_cast<char>(unit);
        }
    }
    return escaped;
}

std::string escape(std::string_view utf8) {
    return escape(common::to_wide(utf8));
}

std::string cell(std::string_view text, const std::string& format = {}) {
    return "{" + format + escape(text) + R"(}\cell )";
}

std::array<int, 4> column_edges(int table_width) {
    const int rest = std::max(table_width - kCodeColumnTwips, kNarrowestRestTwips);
    const int code = table_width - rest;
    const int message = code + rest * kMessagePercent / 100;
    return {code, message, message + rest * kExplanationPercent / 100, table_width};
}

std::string font_words(const HelpTypography& typography) {
    return R"(\f0\fs)" + std::to_string(typography.half_points);
}

enum class RowKind { header, entry };

std::string table_row(const HelpTypography& typography, RowKind kind, const std::string& cells) {
    std::string row = R"(\trowd\trgaph80\trleft0)";
    if (kind == RowKind::header) row += R"(\trhdr)";
    for (const int edge : column_edges(typography.table_width)) {
        row += R"(\clvertalt)";
        for (const char side : {'t', 'l', 'b', 'r'})
            row += std::string(R"(\clbrdr)") + side + R"(\brdrs\brdrw10\brdrcf2)";
        if (kind == RowKind::header) row += R"(\clcbpat1)";
        row += R"(\cellx)" + std::to_string(edge);
    }
    return row + "\n" + R"(\pard\intbl\sb40\sa40)" + font_words(typography) + " " + cells + "\\row\n";
}

std::string table(const HelpTypography& typography, std::string_view query) {
    std::string rows;
    for (const CatalogEntry& entry : message_catalog()) {
        if (entry.platforms == MessagePlatforms::kOtherSystem || !message_matches_query(entry, query)) continue;
        rows += table_row(typography, RowKind::entry,
                          cell(entry.code, kBold) + cell(entry.message) + cell(entry.explanation) +
                              cell(entry.action_text(), entry.action ? "" : kGrey));
    }
    if (rows.empty()) return R"(\pard)" + font_words(typography) + kGrey + escape(kNoMatch) + "\\cf0\\par\n";

    std::string headings;
    for (const char* heading : {"Code", "Message", "Explanation", "What you can do"}) headings += cell(heading, kBold);
    return table_row(typography, RowKind::header, headings) + rows;
}

}  // namespace

bool message_matches_query(const CatalogEntry& entry, std::string_view query) {
    const std::string texts =
        common::lower(common::join(std::array{entry.code, entry.message, entry.explanation, entry.action_text()}, " "));
    return std::ranges::all_of(common::words(query, " \t\r\n"), [&](std::string_view typed) {
        const std::string word = common::lower(common::trim(typed, "\"'(),.:;"));
        return word == "code" || common::contains(texts, word);
    });
}

std::string build_message_help_rtf(const HelpTypography& typography, std::string_view query) {
    const std::string header =
        R"({\rtf1\ansi\ansicpg1252\deff0\uc1{\fonttbl{\f0\fnil )" + escape(typography.face) + ";}}" + kColors + "\n";
    const std::string intro = R"(\pard\sa200)" + font_words(typography) + " " + escape(kIntro) + "\\par\n";
    return header + intro + table(typography, query) + R"(\pard\par})";
}
