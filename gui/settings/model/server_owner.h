// What servers and connections ask of the account that they belong to.
#pragma once

#include <memory>
#include <string>

#include "gui/settings/model/property.h"
#include "gui/settings/model/secret.h"

class ServerOwner {
public:
    virtual ~ServerOwner() = default;

    // Empty when the account has none. Asked with no lock of the model held.
    virtual std::wstring name() const = 0;

    // Asked under a server's and a connection's locks, so whoever holds the lock that guards these lists
    // must not wait for either.
    virtual std::shared_ptr<const GlobalProperties> global_properties() const = 0;  // may be null
    virtual GlobalSecrets global_secrets() const = 0;
};
