// The lines that OpenVPN's management interface sends, and the answers to its questions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "helper/service/library/config_contents.h"

namespace lumrel {

struct management_message {
    enum class kind { other, hold, need_credentials, need_proxy, failure, state, device, byte_count, pid };

    kind type = kind::other;
    std::string text;  // what the credentials are for, why it failed, the state's name, or the device's

    std::string tunnel_address;  // these two come with a state, once they are known
    std::string endpoint;
    uint64_t bytes_in = 0;
    uint64_t bytes_out = 0;
    uint32_t pid = 0;
};

management_message parse_management_line(std::string_view line);

// Nothing when a value holds a control character, for which there is no escape.
std::optional<std::string> credentials_answer(std::string_view realm, std::string_view user, std::string_view password);

// `proxy` may be null.
std::string proxy_answer(const proxy_entry* proxy);

}  // namespace lumrel
