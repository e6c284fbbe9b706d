#include "common/json_reading.h"
#include "common/text.h"
#include "gui/runtime/text.h"
#include "gui/settings/credentials.h"
#include "gui/settings/providers.h"
#include "gui/settings/store/encryption.h"
#include "tests/unit/gui/settings/settings_fixture.h"
#include "tests/unit/support/fake_accounts.h"

using nlohmann::json;

namespace {

// An entry of the default FakeStoredAccount. A null among the changes removes the member.
json entry(const json& changes = json::object()) {
    json made = {{"URL", "https://api.example/"},
                 {"username", "zo\u00eb"},
                 {"refreshToken", "token"},
                 {"identification", "id-1"}};
    made.merge_patch(changes);
    return made;
}

class AccountsTest : public test::SettingsTest {
protected:
    static void put_providers(const std::vector<json>& entries) {
        put(kProvidersFile, json{{"providers", entries}}.dump());
    }

    std::wstring file() const { return settings_provider_configuration_file(account); }
    std::wstring password(const char* identification) const {
        return settings_get_account_password(identification, account.user);
    }

    test::FakeStoredAccount account;
};

TEST_F(AccountsTest, RegisteringAgainKeepsThePlaceAndTheFileWhileItExists) {
    test::FakeStoredAccount neighbour;
    neighbour.user = L"";
    EXPECT_FALSE(settings_register_provider(neighbour));
    neighbour.user = L"ZO\u00cb";
    ASSERT_TRUE(settings_register_provider(account) && settings_register_provider(neighbour));
    ASSERT_TRUE(settings_write_provider_configuration(account));
    const std::string name = wstring_to_utf8(split_path(file()).file_name);

    account.token = "newer";
    ASSERT_TRUE(settings_register_provider(account));
    restart();
    EXPECT_EQ(settings_get_providers().size(), 2U);
    EXPECT_EQ(
        settings_get_providers()[0],
        entry({{"refreshToken", "newer"}, {"name", "Work"}, {"active", true}, {"branded", false}, {"filename", name}}));
    EXPECT_EQ(settings_read_provider_configuration(account), account.configuration);

    ASSERT_TRUE(delete_file(file()));
    ASSERT_TRUE(settings_register_provider(account));
    EXPECT_TRUE(path_exists(file()));
}

TEST_F(AccountsTest, AnAccountIsReadBackWhateverTheNumberOfItsValues) {
    // The stored form of the largest reply that the client takes holds more values than the reply may.
    account.configuration["servers"] = json::array();
    for (size_t done = 0; done < 2 * common::kMostJsonValues; ++done) account.configuration["servers"].push_back(0);
    ASSERT_TRUE(settings_register_provider(account) && settings_write_provider_configuration(account));
    restart();
    EXPECT_EQ(settings_read_provider_configuration(account), account.configuration);
    EXPECT_TRUE(path_exists(file()));
}

TEST_F(AccountsTest, AnAccountWithoutAnEntryChangesNothing) {
    const test::NotificationCounter changes(kConfigurationChanged);
    EXPECT_EQ(settings_read_provider_configuration(account), json::object());
    EXPECT_FALSE(settings_write_provider_configuration(account));
    EXPECT_FALSE(settings_update_provider_url(account, "https://new.example/"));
    EXPECT_FALSE(settings_update_provider_identification(account, "id-2"));
    EXPECT_FALSE(settings_delete_provider_entry(account));
    settings_forget_account(account);
    EXPECT_FALSE(exists(kProvidersFile) || exists(kAccountsFile));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(test::log_text(), "");
}

TEST_F(AccountsTest, LoggingOutKeepsTheEntryAndRemovingDoesNot) {
    const test::NotificationCounter changes(kConfigurationChanged);
    put(kProvidersFile, R"({"redirectedURLs":{}})");
    ASSERT_TRUE(settings_register_provider(account));
    settings_remove_provider(account);
    EXPECT_FALSE(path_exists(file()));
    EXPECT_FALSE(document(kProvidersFile).contains("redirectedURLs"));
    EXPECT_EQ(settings_get_providers().size(), 1U);

    ASSERT_TRUE(settings_register_provider(account));
    const std::wstring path = file();
    EXPECT_TRUE(settings_delete_provider_entry(account));
    EXPECT_FALSE(path_exists(path));
    EXPECT_EQ(contents(kProvidersFile), R"({"providers":[]})");
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(AccountsTest, APasswordIsWrittenOnceAndFollowsItsAccount) {
    ASSERT_TRUE(settings_register_provider(account));
    settings_store_account_credentials(account.user, L"older", account.id);
    settings_store_account(account);
    const std::string written = contents(kAccountsFile);
    settings_store_account(account);
    EXPECT_EQ(contents(kAccountsFile), written);  // every write has a new vector

    const test::NotificationCounter changes(kProgramSettingsChanged);
    EXPECT_TRUE(settings_update_provider_identification(account, "id-1"));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(settings_update_provider_identification(account, "id-2"));
    EXPECT_EQ(changes.count(), 1);
    account.id = "id-2";
    EXPECT_TRUE(settings_update_provider_url(account, "https://new.example/"));
    restart();
    EXPECT_EQ(password("id-1"), L"");
    EXPECT_EQ(password("id-2"), account.secret);
    EXPECT_EQ(settings_get_providers()[0]["URL"], "https://new.example/");

    settings_forget_account(account);
    restart();
    EXPECT_EQ(password("id-2"), L"");
}

TEST_F(AccountsTest, ForgettingRemovesEveryEntryOfTheAccountAndOnlyThose) {
    restart();
    const json entries = {
        {{"username", "zo\u00eb"}, {"password", "first"}, {"url", "id-1"}},
        {{"username", "ZO\u00cb"}, {"password", "other case"}, {"url", "id-1"}},
        {{"username", "zo\u00eb"}, {"password", "other account"}, {"url", "id-2"}},
        {{"username", "zo\u00eb"}, {"password", "second"}, {"url", "id-1"}},
    };
    const std::string text = entries.dump();
    Bytes bytes(text.begin(), text.end());
    ASSERT_TRUE(encrypt_store_buffer(bytes));
    put(kAccountsFile, std::string(common::as_text(bytes)));

    settings_forget_account(account);
    EXPECT_EQ(password("id-1"), L"");
    EXPECT_EQ(settings_get_account_password("id-1", L"ZO\u00cb"), L"other case");
    EXPECT_EQ(password("id-2"), L"other account");

    const std::string written = contents(kAccountsFile);
    settings_forget_account(account);
    EXPECT_EQ(contents(kAccountsFile), written);  // every write has a new vector
}

TEST_F(AccountsTest, AFailedSaveIsReportedAndMadeUpFor) {
    ASSERT_TRUE(settings_register_provider(account));
    settings_store_account(account);
    {
        const common::Handle held[] = {lock_file(kProvidersFile), lock_file(kAccountsFile)};
        EXPECT_FALSE(settings_update_provider_url(account, "https://new.example/"));
        EXPECT_FALSE(settings_store_account_credentials(account.user, L"new", account.id));
    }
    EXPECT_TRUE(settings_store_account_credentials(account.user, L"new", account.id));
    restart();
    EXPECT_EQ(password("id-1"), L"new");
}

TEST_F(AccountsTest, StartUpCleansAndMigratesTheEntriesOnce) {
    put("old.json", "x");
    put_providers({
        entry(),
        entry({{"identification", "duplicate"}}),
        entry({{"username", "same URL"}}),
        entry({{"username", "no token"}, {"refreshToken", ""}}),
        entry({{"username", "foreign token"}, {"refreshToken", "encrypted:YWJj"}}),
        5,
        entry({{"username", "inactive"}, {"identification", nullptr}, {"filename", "old.json"}}),
        entry({{"username", "active"}, {"identification", nullptr}, {"active", true}}),
    });
    restart();
    const json entries = settings_get_providers();
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[0], entry());
    EXPECT_EQ(entries[1]["username"], "same URL");
    EXPECT_EQ(entries[2]["identification"].get<std::string>().size(), 16U);
    EXPECT_FALSE(exists("old.json"));

    const std::string written = contents(kProvidersFile);
    restart();
    EXPECT_EQ(contents(kProvidersFile), written);
    EXPECT_EQ(settings_get_providers(), entries);
}

TEST_F(AccountsTest, AStoredFileNameCannotReachOtherFiles) {
    restart();
    put("..\\victim.json", "precious");
    const std::string master_password = contents(kMasterPasswordFile);
    for (const char* name : {"..\\victim.json", "../victim.json", "MPWD.json", "mpwd.json.", "mpwd.json ", "NUL"}) {
        put_providers({entry({{"filename", name}}),
                       entry({{"filename", name}, {"username", "old"}, {"identification", nullptr}})});
        restart();
        EXPECT_EQ(settings_read_provider_configuration(account), json::object());
        EXPECT_FALSE(settings_write_provider_configuration(account));
        settings_remove_provider(account);
        EXPECT_TRUE(settings_register_provider(account) && settings_write_provider_configuration(account));
        EXPECT_EQ(contents("..\\victim.json"), "precious") << name;
        EXPECT_EQ(contents(kMasterPasswordFile), master_password) << name;
    }
    delete_file(settings_file_path("..\\victim.json"));
}

}  // namespace
