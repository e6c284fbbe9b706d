// The named lists of properties and secrets that an account's connections refer to.
#pragma once

#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>

#include "gui/settings/model/property.h"
#include "gui/settings/model/secret.h"

// Safe to use from any thread, under any lock.
class GlobalLists {
public:
    // The map is never changed in place, so a reader may keep it.
    std::shared_ptr<const GlobalProperties> properties() const;
    GlobalSecrets secrets() const;

    // An empty map leaves the held one as it is.
    void replace(GlobalProperties properties, GlobalSecrets secrets);

    // The members "globalProperties" and "globalSecrets" of a stored configuration. Held lists stay.
    void load(const nlohmann::json& stored);
    void store(nlohmann::json& stored) const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const GlobalProperties> properties_ = std::make_shared<GlobalProperties>();
    GlobalSecrets secrets_;
};
