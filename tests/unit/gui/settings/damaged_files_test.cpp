#include "common/text.h"
#include "gui/runtime/text.h"
#include "gui/settings/credentials.h"
#include "gui/settings/program_settings.h"
#include "gui/settings/providers.h"
#include "gui/settings/store/encryption.h"
#include "gui/settings/store/master_password.h"
#include "tests/unit/gui/settings/settings_fixture.h"
#include "tests/unit/support/fake_accounts.h"

namespace {

using namespace std::string_literals;

std::string encrypted(const std::string& text) {
    Bytes bytes(text.begin(), text.end());
    EXPECT_TRUE(encrypt_store_buffer(bytes));
    return std::string(common::as_text(bytes));
}

class DamagedFilesTest : public test::SettingsTest {
protected:
    DamagedFilesTest() {
        restart();
        settings_register_provider(account);
        settings_write_provider_configuration(account);
        settings_store_account(account);
    }

    static std::string moved_aside(std::string_view name) { return contents(std::string(name) + ".unreadable"); }

    static std::string fatal_error_of_restart() {
        try {
            restart();
            return "";
        } catch (const test::FatalError& error) {
            return error.what();
        }
    }

    test::FakeStoredAccount account;
};

TEST_F(DamagedFilesTest, APlainFileThatIsNotJsonIsReplaced) {
    const std::string deep = R"({"a":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
    for (const std::string& text : {"{"s, ""s, "\0\0\0"s, "{}\0x"s, "{} // comment"s, deep}) {
        put(kProgramSettingsFile, text);
        restart();
        EXPECT_TRUE(test::log_contains("user_defaults.json is not valid JSON; it is treated as absent\n"));
        EXPECT_EQ(document(kProgramSettingsFile)["EnableTunMode"], true);
    }
    put(kProgramSettingsFile, "[1]");
    restart();
    EXPECT_EQ(test::log_text(), "");
    EXPECT_TRUE(document(kProgramSettingsFile).is_object());
}

TEST_F(DamagedFilesTest, ADamagedEncryptedFileIsMovedAside) {
    const std::string whole = contents(kAccountsFile);
    const std::pair<std::string, std::string> cases[] = {
        {whole.substr(0, 16), "cannot be decrypted"},
        {"", "cannot be decrypted"},
        {whole.substr(0, whole.size() - 1), "cannot be decrypted"},
        {encrypted("[{"), "is not valid JSON"},
    };
    for (const auto& [text, reason] : cases) {
        put(kAccountsFile, text);
        restart();
        EXPECT_TRUE(test::log_contains("accounts.json " + reason + "; it is moved to ")) << test::log_text();
        EXPECT_EQ(moved_aside(kAccountsFile), text);
        EXPECT_FALSE(exists(kAccountsFile));
    }
}

TEST_F(DamagedFilesTest, ALockedFileIsNeverOverwritten) {
    const std::string configuration =
        wstring_to_utf8(split_path(settings_provider_configuration_file(account)).file_name);
    const std::pair<std::string_view, std::function<bool()>> files_and_saves[] = {
        {configuration, [&] { return settings_write_provider_configuration(account); }},
        {kProgramSettingsFile, [] { return settings_set_trace_simple_probing(true); }},
        {kAccountsFile, [] { return settings_store_account_credentials(L"other", L"password", "id"); }},
    };
    for (const auto& [name, save] : files_and_saves) {
        const std::string before = contents(name);
        {
            const auto held = lock_file(name);
            restart();
            settings_read_provider_configuration(account);
            EXPECT_TRUE(test::log_contains(std::string(name) + " cannot be read; it is treated as absent"));
            EXPECT_FALSE(save());
        }
        EXPECT_EQ(contents(name), before);
        EXPECT_TRUE(save() && save());
        EXPECT_EQ(moved_aside(name), before);
    }
}

TEST_F(DamagedFilesTest, ABrieflyLockedMasterPasswordIsWaitedFor) {
    const std::string password = get_master_password();
    auto held = lock_file(kMasterPasswordFile);
    const Observation release_at_the_first_complaint(kLoggerUpdate, [&](Notification) { held.reset(); });
    settings_release_all();
    EXPECT_EQ(get_master_password(), password);
    EXPECT_EQ(test::log_text(), "Failed to open the master password file: error code 32\n");
}

TEST_F(DamagedFilesTest, AMasterPasswordThatCannotBeReadOrMovedEndsTheStart) {
    const std::string error =
        "Application initialization error: LUMREL cannot initialize master password: 32\n\nCode V34A4E";
    {
        const auto held = lock_file(kMasterPasswordFile);
        EXPECT_EQ(fatal_error_of_restart(), error);
    }
    restart();
    EXPECT_EQ(settings_get_account_password(account.id, account.user), account.secret);

    put(kMasterPasswordFile, "of another user");
    const auto held = lock_file(kMasterPasswordFile, FILE_SHARE_READ);
    EXPECT_EQ(fatal_error_of_restart(), error);
    EXPECT_EQ(contents(kMasterPasswordFile), "of another user");
}

TEST_F(DamagedFilesTest, AnUnusableMasterPasswordIsReplacedAndWhatItGuardedIsKept) {
    const std::pair<std::string, std::string> cases[] = {
        {"of another user", "Failed to unprotect the master password: error code "},
        {"", "The master password file is empty or has an unusable size: 0 bytes"},
    };
    for (const auto& [text, complaint] : cases) {
        settings_store_account(account);
        const std::string accounts = contents(kAccountsFile);
        put(kMasterPasswordFile, text);
        restart();
        EXPECT_TRUE(test::log_contains(complaint)) << test::log_text();
        EXPECT_EQ(moved_aside(kMasterPasswordFile), text);
        EXPECT_EQ(moved_aside(kAccountsFile), accounts);
        EXPECT_EQ(get_master_password().size(), 16U);
        EXPECT_TRUE(settings_get_providers().empty());
    }
}

TEST_F(DamagedFilesTest, OnlyTheStoresOwnLeftOverTemporaryFilesGoAtStart) {
    const std::wstring folder = get_app_data_folder();
    wchar_t made[MAX_PATH];
    ASSERT_NE(GetTempFileNameW(folder.c_str(), L"lum", 0, made), 0U);
    const std::wstring left_over[] = {made, path_in(folder, L"lum0.tmp"), path_in(folder, L"lumFFFF.TMP"),
                                      path_in(folder, L"luma1b.tmp")};
    std::vector<std::wstring> foreign = {path_in(get_logs_folder(), L"lum1A2B.tmp")};
    for (const wchar_t* name : {L"lum12345.tmp", L"lumG1.tmp", L"lum.tmp", L"lum1A2B.tmp.json", L"lum1A2B.txt",
                                L"alum1A2B.tmp", L"1A2B.tmp", L"lum 1A2B.tmp", L"lum\uFF11\uFF21.tmp"}) {
        foreign.push_back(path_in(folder, name));
    }
    for (const auto& path : left_over) test::write_text(path, "a copy of the settings");
    for (const auto& path : foreign) test::write_text(path, "someone else's");
    const std::wstring folder_of_that_name = path_in(folder, L"lum1A2C.tmp");
    ASSERT_TRUE(CreateDirectoryW(folder_of_that_name.c_str(), nullptr));

    restart();
    for (const auto& path : left_over) EXPECT_FALSE(path_exists(path)) << wstring_to_utf8(path);
    for (const auto& path : foreign) EXPECT_EQ(test::read_text(path), "someone else's") << wstring_to_utf8(path);
    EXPECT_TRUE(path_exists(folder_of_that_name));
    EXPECT_TRUE(test::log_contains("Removed 4 temporary files that an earlier run left in the settings folder"))
        << test::log_text();
}

}  // namespace
