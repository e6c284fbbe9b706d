#include <cstring>

#include "common/version.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/hash.h"
#include "gui/runtime/product.h"
#include "gui/runtime/run_process.h"
#include "gui/runtime/text.h"
#include "gui/runtime/time_text.h"
#include "tests/unit/support/runtime_fixture.h"

using namespace std::literals;

namespace {

using Hash = test::RuntimeTest;
using RunProcess = test::RuntimeTest;

TEST(WindowsText, ReadsInvalidUtf8AsAnsiAndLowersBeyondAscii) {
    EXPECT_EQ(utf8_to_wstring("Z\xFCrich"), L"Zürich");
    EXPECT_EQ(to_lower_wide(L"WLAN-Ü Я"), L"wlan-ü я");
}

TEST_F(Hash, MatchesThePublishedDigests) {
    EXPECT_EQ(hash_string("abc", HashAlgorithm::md5), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(hash_string("abc", HashAlgorithm::sha1), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hash_string("", HashAlgorithm::sha256),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hash_string("abc", HashAlgorithm::sha512),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    EXPECT_EQ(hash_string("a\0b"sv, HashAlgorithm::none), "a\0b"sv);
}

TEST_F(Hash, AnUnknownAlgorithmIsLogged) {
    EXPECT_EQ(hash_string("abc", HashAlgorithm{5}), "");
    EXPECT_TRUE(test::log_contains("Cannot hash: BCryptOpenAlgorithmProvider failed with NTSTATUS 0xC"));
}

TEST_F(RunProcess, PassesArgumentsUnchangedAndCollectsBothOutputs) {
    const std::wstring long_argument(20'000, L'x');  // more than the pipe holds
    const ProcessResult result = run_process(get_exe_folder() + L"..\\testing\\echo_child.exe",
                                             {L"two wörds", L"\"q\"", L"C:\\a b\\", L"", long_argument});
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exit_code, 5u);
    EXPECT_EQ(result.output, L"two wörds\n\"q\"\nC:\\a b\\\n\n" + long_argument + L"\ndone");
}

TEST_F(RunProcess, AMissingProgramIsLoggedWithWindowsReason) {
    EXPECT_FALSE(run_process(L"C:\\no such.exe", {L"-x"}).started);
    EXPECT_EQ(test::log_text(), "'\"C:\\no such.exe\" -x' failed: " + wstring_to_utf8(format_system_error(2)) + "\n");
    EXPECT_EQ(format_system_error(0xE1234567), L"error -517782169");
}

TEST(Product, ComesFromTheProgramFile) {
    const std::optional<ProductInfo> product = get_product_name_and_version();
    ASSERT_TRUE(product);
    EXPECT_EQ(product->name, "Velquin");
    EXPECT_EQ(get_product_title(), L"Velquin " + utf8_to_wstring(common::kProductVersion));
    EXPECT_TRUE(parse_timestamp_text(product->build_time.substr(0, 16))) << product->build_time;
    EXPECT_EQ(product->build_time.substr(16), " +0000");
}

TEST(Product, TheBuildTimeIsTheHeadersStampOrTheFirstDayOfFileTime) {
    const struct {
        uint32_t header;  // where the PE header begins
        int32_t stamp;    // seconds since 1970, eight bytes into it
        const char* time;
    } cases[] = {
        {128, 1'772'525'100, "2026-03-03 08:05 +0000"},
        {2035, 86'400, "1970-01-02 00:00 +0000"},  // the last offset whose stamp still lies in the bytes read
        {2036, 86'400, "1601-01-01 00:00 +0000"},
        {0xFFFF'FFF8, 86'400, "1601-01-01 00:00 +0000"},
        {64, -86'400, "1969-12-31 00:00 +0000"},
    };
    for (const auto& each : cases) {
        ProgramStart start{};
        std::memcpy(&start[60], &each.header, sizeof each.header);
        if (size_t{each.header} + 12 < start.size()) {
            std::memcpy(&start[each.header + 8], &each.stamp, sizeof each.stamp);
        }
        EXPECT_EQ(build_time_from_header(start), each.time) << each.header;
    }
}

}  // namespace
