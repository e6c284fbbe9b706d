// A trace to analyse is read from a text file of any size, or from the archive that an export made.
#include "gui/trace/session/trace_files.h"

#include <gtest/gtest.h>

#include "common/file.h"
#include "common/handle.h"
#include "common/utf.h"
#include "tests/unit/support/temporary_folders.h"

namespace connectivity_trace {
namespace {

constexpr char kTrace[] = "=== Connectivity trace started 2024-03-05 14:02:11 +0100 ===\n";

TEST(TraceInput, ReadsTextWhateverItsNameAndAnArchiveByItsExtension) {
    const test::TemporaryFolder folder;
    const struct {
        const wchar_t* name;
        const char* text;   // what is read, or nothing
        const char* error;  // or nothing
    } cases[] = {
        {L"trace", kTrace, nullptr},
        {L"trace.zip.txt", kTrace, nullptr},
        {L"trace.ZIP", nullptr, "It is not a zip archive."},
    };
    for (const auto& [name, text, error] : cases) {
        test::write_text(folder.file(name), kTrace);
        std::string out;
        std::wstring failure;
        EXPECT_EQ(read_trace_input(folder.file(name), out, failure), text != nullptr) << name;
        EXPECT_EQ(out, text ? text : "") << name;
        EXPECT_EQ(failure, error ? common::to_wide(error) : L"") << name;
    }

    std::string out;
    std::wstring failure;
    EXPECT_FALSE(read_trace_input(folder.file(L"missing.txt"), out, failure));
    EXPECT_EQ(failure, L"It could not be opened (error 2).");
}

// Every session appends to the one file until it is cleared, so a long trace outgrows any archive's limit.
TEST(TraceInput, ReadsATextLargerThanAnArchivedTraceMayBe) {
    constexpr int64_t kArchiveLimit = 256 * 1024 * 1024;
    const test::TemporaryFolder folder;
    const std::wstring path = folder.file(L"connectivity-trace.txt");
    {
        const common::Handle file(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        ASSERT_TRUE(SetFilePointerEx(file.get(), {.QuadPart = kArchiveLimit}, nullptr, FILE_BEGIN));
        ASSERT_TRUE(common::write_all(file.get(), kTrace));
    }
    std::string out;
    std::wstring failure;
    ASSERT_TRUE(read_trace_input(path, out, failure)) << common::to_utf8(failure);
    EXPECT_EQ(out.size(), kArchiveLimit + sizeof kTrace - 1);
    EXPECT_TRUE(out.ends_with(kTrace));
}

}  // namespace
}  // namespace connectivity_trace
