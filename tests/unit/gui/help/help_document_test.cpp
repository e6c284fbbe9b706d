#include "gui/shell/help/help_document.h"

#include <gtest/gtest.h>

#include "common/text.h"

namespace {

// The last two characters of each code that the table lists.
std::string listed_codes(std::string_view query) {
    const std::string document = build_message_help_rtf({9000}, query);
    std::vector<std::string_view> codes;
    for (const CatalogEntry& entry : message_catalog()) {
        if (common::contains(document, std::string("{\\b ") + entry.code)) codes.push_back(entry.code + 4);
    }
    return common::join(codes, " ");
}

TEST(HelpSearch, FindsEntriesByCodeAndByAllWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"code v34a47", "47"}, {"(Code V34A47.)", "47"}, {"proxy", "47 48"},  {"PROXY\tsettings", "48"},
        {"needed", "37 59"},   {"V34A27", ""},           {"proxy xyzzy", ""},
    };
    for (const auto& [query, codes] : cases) EXPECT_EQ(listed_codes(query), codes) << query;
    EXPECT_EQ(common::words(listed_codes(" ")).size(), 43U);
    EXPECT_TRUE(common::contains(build_message_help_rtf({9000}, "xyzzy"), "No message code matches the search."));
}

TEST(HelpDocument, NarrowsTheCodeColumnLastAndEscapesTheFace) {
    const std::string document = build_message_help_rtf({1200, L"{\u00E9\\\uFF21"}, "");
    for (const char* part :
         {"\\cellx720\\", "\\cellx844\\", "\\cellx1036\\", "\\cellx1200\n", "\\fnil \\{\\u233?\\\\\\u-223?;"}) {
        EXPECT_TRUE(common::contains(document, part)) << part;
    }
}

}  // namespace
