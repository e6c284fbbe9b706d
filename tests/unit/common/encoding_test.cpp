#include <gtest/gtest.h>

#include "common/base64.h"
#include "common/text.h"
#include "common/utf.h"

namespace common {
namespace {

TEST(Utf, CharactersOfEveryLengthSurviveARoundTrip) {
    const std::string text = "a\u00FC\u4E2D\U0001F600";
    EXPECT_EQ(to_wide(text), L"a\u00FC\u4E2D\U0001F600");
    EXPECT_EQ(to_utf8(to_wide(text)), text);
    EXPECT_EQ(to_utf8(to_code_points(text)), text);
}

TEST(Utf, MalformedInputIsReplacedAndWhatFollowsIsKept) {
    for (const std::string bad : {"\x80", "\xC0\xAF", "\xE4\xB8", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"}) {
        EXPECT_FALSE(is_valid_utf8(bad));
        EXPECT_EQ(to_wide(bad + "x"), std::wstring(bad.size(), L'\uFFFD') + L"x");
    }
    EXPECT_EQ(to_utf8(std::wstring{wchar_t{0xD800}, L'x'}), "\uFFFDx");
}

TEST(Base64, MatchesTheVectorsOfRfc4648) {
    const std::pair<std::string, std::string> cases[] = {{"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
                                                         {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "+/8="}};
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64_encode(as_bytes(plain)), encoded);
        EXPECT_EQ(as_text(base64_decode(encoded)), plain);
    }
    EXPECT_EQ(as_text(base64_decode("Zm9v\nYmFy")), "foo");
}

}  // namespace
}  // namespace common
