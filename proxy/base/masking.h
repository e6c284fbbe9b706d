// Keeps secrets out of the log, which users export and mail.
#pragma once

#include <string>
#include <string_view>

namespace drovel {

inline constexpr std::string_view kMask = "***";

// Hides what stands between "://" (without it, the start) and the last "@".
std::string mask_user_information(std::string_view text);

// A line of an HTTP head without credentials and cookies.
std::string mask_head_line(std::string_view line);

// Hides the passwords and private keys of a configuration. It must see every line, in order.
class ConfigMasker {
public:
    std::string mask(std::string_view line);

private:
    bool in_private_key_ = false;
};

}  // namespace drovel
