// What the settings files keep of an account.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

// These are asked with no settings lock held, so an account may use the settings under its own locks.
class StoredAccount {
public:
    virtual ~StoredAccount() = default;

    // The identification and the user name together tell accounts apart.
    virtual std::string identification() const = 0;
    virtual std::wstring username() const = 0;

    virtual std::wstring password() const = 0;
    virtual std::string refresh_token() const = 0;
    virtual std::string url() const = 0;
    virtual std::wstring display_name() const = 0;
    virtual bool is_active() const = 0;
    virtual bool is_branded() const = 0;

    // The account's configuration: its servers, global lists, alerts and so on.
    virtual nlohmann::json to_json() const = 0;
};
