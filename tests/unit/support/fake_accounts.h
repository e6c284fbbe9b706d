// Accounts as the configuration model and the settings files see them, with nothing behind them.
#pragma once

#include <nlohmann/json.hpp>

#include "gui/settings/model/server_owner.h"
#include "gui/settings/stored_account.h"

namespace test {

struct FakeServerOwner : ServerOwner {
    std::wstring name() const override { return account_name; }
    std::shared_ptr<const GlobalProperties> global_properties() const override { return properties; }
    GlobalSecrets global_secrets() const override { return secrets; }

    std::wstring account_name;
    std::shared_ptr<GlobalProperties> properties = std::make_shared<GlobalProperties>();
    GlobalSecrets secrets;
};

struct FakeStoredAccount : StoredAccount {
    std::string identification() const override { return id; }
    std::wstring username() const override { return user; }
    std::wstring password() const override { return secret; }
    std::string refresh_token() const override { return token; }
    std::string url() const override { return address; }
    std::wstring display_name() const override { return L"Work"; }
    bool is_active() const override { return true; }
    bool is_branded() const override { return false; }
    nlohmann::json to_json() const override { return configuration; }

    std::string id = "id-1";
    std::wstring user = L"zo\u00EB";
    std::wstring secret = L"hunter-two";
    std::string token = "token-of-zoe";
    std::string address = "https://api.example/";
    nlohmann::json configuration = {{"selectedServerID", "oslo"}};
};

}  // namespace test
