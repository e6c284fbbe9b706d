#include "common/command_line.h"

#include <gtest/gtest.h>

#include "common/handle.h"

#include <shellapi.h>

namespace common {
namespace {

TEST(CommandLine, WindowsSplitsItBackIntoTheSameArguments) {
    const std::vector<std::wstring> arguments = {
        L"C:\\Program Files\\a.exe", L"", L"a b", L"x\\\"y", L"c:\\d e\\", L"a\" \"b\\", L"\\\\host\\", L"tab\there"};
    int count = 0;
    const LocalMemory<wchar_t**> split(CommandLineToArgvW(build_command_line(arguments).c_str(), &count));
    EXPECT_EQ(std::vector<std::wstring>(split.get(), split.get() + count), arguments);
}

}  // namespace
}  // namespace common
