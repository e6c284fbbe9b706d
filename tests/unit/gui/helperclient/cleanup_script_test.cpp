#include "gui/helperclient/cleanup_script.h"

#include <thread>

#include "common/registry.h"
#include "gui/helperclient/elevated_start.h"
#include "gui/helperclient/helper_installer.h"
#include "gui/helperclient/uninstall.h"
#include "tests/unit/gui/helperclient/fake_shell.h"
#include "tests/unit/support/runtime_fixture.h"
#include "tests/unit/support/temporary_folders.h"

namespace test {
namespace {

constexpr wchar_t kProductCode[] = L"{12345678-9abc-DEF0-1234-56789ABCDEF0}";

// What PowerShell takes for code: the script without its single-quoted literals.
std::wstring outside_literals(std::wstring_view script) {
    const auto is_quote = [](wchar_t c) { return c == L'\'' || (c >= 0x2018 && c <= 0x201B); };
    std::wstring code;
    bool in_literal = false;
    for (const wchar_t c : script) {
        if (is_quote(c)) {
            in_literal = !in_literal;  // a doubled quote leaves the literal and enters it again at once
        } else if (!in_literal) {
            code += c;
        }
    }
    return code;
}

TEST(CleanupScript, NoFolderNameChangesItsCode) {
    const auto code_for = [](const std::wstring& folder) {
        return outside_literals(build_cleanup_script({.folder = folder, .product_code = kProductCode}));
    };
    for (const std::wstring quote : {L"'", L"\u2018", L"\u2019", L"\u201A", L"\u201B", L"\"$(%s"}) {
        EXPECT_EQ(code_for(L"C:\\x" + quote + L"; calc; " + quote), code_for(L"C:\\plain"));
    }
    EXPECT_EQ(powershell_quote(L"C:\\It's Zo\u2019s"), L"'C:\\It''s Zo\u2019\u2019s'");
}

TEST(ProductCode, HasOneShapeAndAPackedForm) {
    EXPECT_TRUE(is_product_code(kProductCode));
    for (const wchar_t* other :
         {L"", L"12345678-9ABC-DEF0-1234-56789ABCDEF0", L"{12345678-9ABC-DEF0-1234-56789ABCDEFG}",
          L"{123456789-ABC-DEF0-1234-56789ABCDEF0}", L"{12345678-9ABC-DEF0-1234-56789ABCDEF0} /q"}) {
        EXPECT_FALSE(is_product_code(other)) << other;
    }
    EXPECT_EQ(packed_product_code(kProductCode), L"87654321CBA90FED21436587A9CBED0F");
    EXPECT_EQ(packed_product_code(L"{1234}"), L"");
}

using Cleanup = RuntimeTest;

TEST_F(Cleanup, KeepsTheUsersKeysUntilTheElevatedScriptHasStarted) {
    const TemporaryFolder folder;
    const InstallationInfo info{.folder = folder.path(), .display_name = L"Velquin"};
    write_text(info.helper_path(), "");
    constexpr wchar_t kKey[] = LR"(Software\Zembric LLC\Velquin\Below)";
    common::write_registry_dword(HKEY_CURRENT_USER, kKey, L"Value", 1);

    FakeShell shell;
    shell.error = ERROR_CANCELLED;
    EXPECT_EQ(run_cleanup_script(info), 1223u);
    EXPECT_TRUE(common::read_registry_dword(HKEY_CURRENT_USER, kKey, L"Value"));

    shell.error = ERROR_SUCCESS;
    EXPECT_EQ(run_cleanup_script(info), 0u);
    EXPECT_EQ(shell.starts.back().verb, L"runas");
    EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, LR"(Software\Zembric LLC)"), ERROR_FILE_NOT_FOUND);
}

// Windows may only flash a prompt without an owner in the taskbar, and the shell's handlers need COM.
TEST_F(Cleanup, EachPermissionPromptBelongsToTheProgramsWindowOnAThreadWithCom) {
    const TemporaryFolder folder;
    const InstallationInfo info{.folder = folder.path()};
    write_text(info.helper_path(), "");
    const auto window = reinterpret_cast<HWND>(0x1230);
    int owner_asked = 0;
    set_elevation_owner([&] {
        ++owner_asked;
        return window;
    });

    FakeShell shell;
    std::thread([&] {
        ErrorPtr error;
        EXPECT_TRUE(install_helper(error));
        EXPECT_EQ(run_cleanup_script(info), 0u);
    }).join();
    set_elevation_owner(nullptr);

    ASSERT_EQ(shell.starts.size(), 2u);
    EXPECT_EQ(owner_asked, 2);
    for (const ShellStart& start : shell.starts) {
        EXPECT_EQ(start.verb, L"runas") << start.file;
        EXPECT_EQ(start.owner, window) << start.file;
        EXPECT_TRUE(start.in_apartment) << start.file;
    }
}

}  // namespace
}  // namespace test
