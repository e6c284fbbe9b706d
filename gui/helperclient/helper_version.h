// Asks the helper service for its version. The GUI works only with exactly the one it was built with.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class HelperConnection;

enum class HelperVersionCheck {
    up_to_date = 0,
    differs = 1,        // another version or protocol, or an unreadable answer
    unanswered = 2,     // the service is installed, or its state cannot be read
    not_installed = 3,  // no answer, and there is no such service
};

// Logs what it finds. `version` receives the eight bytes of a well-formed reply, and is 0 otherwise.
HelperVersionCheck check_helper_version(const std::shared_ptr<HelperConnection>& connection, uint64_t& version);

// For example "0.1.0".
std::wstring required_helper_version();
