#include "gui/shell/log/log_sharing.h"

#include <gtest/gtest.h>

namespace {

// mailbag's exit codes and output; a user who closes the mail program's window has not lost the log.
TEST(LogSharing, TellsTheUserOnlyWhenNoMailProgramTookTheLog) {
    const struct {
        uint32_t exit_code;
        const wchar_t* output;
        bool not_taken;
    } cases[] = {
        {0, L"", false},
        {3, L"mailbag.exe: MAPI32.DLL is not available\n", true},
        {3, L"mailbag.exe: MAPI32.DLL has no MAPISendMail export\n", true},
        {4, L"mailbag.exe: MAPISendMail failed with status 2\n", true},
        {4, L"mailbag.exe: MAPISendMail failed with status 26\n", true},
        {4, L"mailbag.exe: MAPISendMail failed with status 1\n", false},
        {4, L"mailbag.exe: MAPISendMail failed with status 11\n", true},
        {259, L"", false},
    };
    for (const auto& [exit_code, output, not_taken] : cases) {
        EXPECT_EQ(mail_was_not_taken(exit_code, output), not_taken) << exit_code << " " << output;
    }
}

}  // namespace
