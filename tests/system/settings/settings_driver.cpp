// Uses the settings as the GUI would, one command to a run, and prints the log's lines on standard error. Where the GUI
// would end with an error box, it prints the box's text and ends with 1.
#include <cstdio>
#include <functional>
#include <map>

#include "common/text.h"
#include "common/win32.h"
#include "gui/runtime/file_io.h"
#include "gui/runtime/text.h"
#include "gui/settings/credentials.h"
#include "gui/settings/lifecycle.h"
#include "gui/settings/program_settings.h"
#include "gui/settings/providers.h"
#include "gui/settings/run_at_startup.h"
#include "gui/settings/store/master_password.h"
#include "gui/settings/store/settings_folder.h"
#include "tests/unit/support/fake_accounts.h"
#include "tests/unit/support/runtime_fixture.h"

#include <wincrypt.h>

namespace {

const test::FakeStoredAccount account;

void use_known_password() {
    std::string password = "abcdefghijklmnop";
    DATA_BLOB input{static_cast<DWORD>(password.size()), reinterpret_cast<BYTE*>(password.data())};
    DATA_BLOB output{};
    CryptProtectData(&input, nullptr, nullptr, nullptr, nullptr, 0, &output);
    ensure_settings_folder();
    write_bytes_to_file({output.pbData, output.cbData}, settings_file_path(kMasterPasswordFile));
}

bool save_account() {
    return settings_register_provider(account) && settings_write_provider_configuration(account) &&
           settings_store_account_credentials(account.user, account.secret, account.id);
}

void sign_in() {
    register_setting_defaults();
    std::puts(save_account() ? "saved" : "not saved");
}

void show_account() {
    register_setting_defaults();
    const nlohmann::json found = {
        {"providers", settings_get_providers()},
        {"password", wstring_to_utf8(settings_get_account_password(account.id, account.user))},
        {"configuration", settings_read_provider_configuration(account)},
    };
    std::puts(found.dump().c_str());
}

void erase_and_go_on() {
    register_setting_defaults();
    erase_settings();
    settings_set_verbose_logging(true);
    std::puts(save_account() && settings_get_verbose_logging() ? "saved" : "not saved");
}

// Large values, so that most of the time goes into writing.
void save_forever() {
    for (char filler = 'a';; filler = filler == 'a' ? 'b' : 'a') {
        settings_set_string("Filler", std::string(1 << 19, filler));
        settings_store_account_credentials(account.user, std::wstring(1 << 17, filler), account.id);
        std::puts("saved");
        std::fflush(stdout);
    }
}

// The file stays open until the process ends.
void erase_while_locked() {
    CreateFileW(settings_file_path(kAccountsFile).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    erase_settings();
}

const std::map<std::wstring, std::function<void()>> kCommands = {
    {L"start", register_setting_defaults},
    {L"master-password", [] { std::puts(get_master_password().c_str()); }},
    {L"use-known-password", use_known_password},
    {L"sign-in", sign_in},
    {L"show-account", show_account},
    {L"save-forever", save_forever},
    {L"erase-and-go-on", erase_and_go_on},
    {L"erase-while-locked", erase_while_locked},
    {L"toggle-run-at-startup", toggle_run_at_startup},
};

}  // namespace

int wmain(int count, wchar_t** words) {
    if (count != 2 || !kCommands.contains(words[1])) return 2;
    std::setvbuf(stdout, nullptr, _IONBF, 0);  // what was printed stays, also when the process ends abnormally
    test::start_runtime();
    int status = 0;
    try {
        kCommands.at(words[1])();
    } catch (const test::FatalError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        status = 1;
    }
    std::fputs(test::log_text().c_str(), stderr);
    return status;
}
