#include "gui/runtime/text.h"

#include <gtest/gtest.h>

using namespace std::literals;

namespace {

TEST(Text, ConvertsBothWays) {
    EXPECT_EQ(utf8_to_wstring("Zürich 🌍\0x"sv), L"Zürich 🌍\0x"sv);
    EXPECT_EQ(wstring_to_utf8(L"Zürich 🌍\0x"sv), "Zürich 🌍");
    EXPECT_EQ(utf8_cstr_to_wstring(nullptr), L"");
    EXPECT_EQ(wide_cstr_to_utf8_string(nullptr), "");
}

TEST(Text, SplittingAddsNoPieceAfterAClosingDelimiter) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {""}}, {",", {""}}, {"a,", {"a"}}, {",a", {"", "a"}}, {"a,,b", {"a", "", "b"}}, {"a,,", {"a", ""}},
    };
    for (const auto& [text, pieces] : cases) EXPECT_EQ(split_string(text, ','), pieces) << text;
}

TEST(Text, TrimsWideText) {
    for (auto [text, trimmed] : {std::pair{L" \t a b\r\n"s, L"a b"}, {L" \n"s, L""}}) {
        trim_wide(text);
        EXPECT_EQ(text, trimmed);
    }
}

TEST(Text, ByteCountsAreCutNotRounded) {
    const std::pair<uint64_t, std::wstring> cases[] = {
        {0, L"0 bytes"},        {1023, L"1023 bytes"},  {2047, L"1 KB"},
        {1'048'576, L"1.0 MB"}, {2'097'151, L"1.9 MB"}, {UINT64_MAX, L"16.0 EB"},
    };
    for (const auto& [count, text] : cases) EXPECT_EQ(format_byte_count(count), text);
    EXPECT_EQ(format_byte_count(125'000, true), L"976 Kb");
    EXPECT_EQ(format_byte_count(UINT64_MAX, true), L"128.0 Eb");
}

TEST(Text, OnlyWebAddressesSurviveNormalising) {
    EXPECT_EQ(normalize_http_url(L" \tHTTPS://Example.org/ü\r\n"), L"HTTPS://Example.org/ü");
    EXPECT_EQ(normalize_http_url(L"http://a"), L"http://a");
    for (const auto* text : {L"", L" \n", L"http:// ", L"ftp://a", L"file:///C:/x.exe", L"x http://a"}) {
        EXPECT_EQ(normalize_http_url(text), L"");
    }
}

TEST(Text, TellsAddressFamiliesApart) {
    EXPECT_TRUE(is_ipv4_address("10.0.0.1") && !is_ipv6_address("10.0.0.1"));
    EXPECT_TRUE(is_ipv6_address("::1") && !is_ipv4_address("::1"));
    EXPECT_FALSE(is_ip_address("10.0.0.1:80"));
}

}  // namespace
