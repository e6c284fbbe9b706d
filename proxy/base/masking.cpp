#include "proxy/base/masking.h"

#include "common/text.h"

namespace drovel {
namespace {

constexpr size_t kNone = std::string_view::npos;

std::string mask_between(std::string_view text, size_t begin, size_t end) {
    return std::string(text.substr(0, begin)).append(kMask).append(text.substr(end));
}

}  // namespace

std::string mask_user_information(std::string_view text) {
    const size_t at = text.rfind('@');
    if (at == kNone) return std::string(text);
    const size_t scheme_end = text.substr(0, at).find("://");
    return mask_between(text, scheme_end == kNone ? 0 : scheme_end + 3, at);
}

std::string mask_head_line(std::string_view line) {
    for (const std::string_view name : {"Authorization:", "Proxy-Authorization:", "Cookie:"}) {
        if (common::starts_with_ignoring_case(line, name)) {
            return std::string(line.substr(0, name.size())).append(" ").append(kMask);
        }
    }
    const bool is_header = line.substr(0, line.find(' ')).ends_with(':');
    return is_header && !common::contains(line, "://") ? std::string(line) : mask_user_information(line);
}

std::string ConfigMasker::mask(std::string_view line) {
    if (common::contains(line, "PRIVATE KEY-----")) {
        in_private_key_ = !common::contains(line, "-----END");
        return std::string(kMask);
    }
    if (common::trim(line).starts_with('}')) in_private_key_ = false;
    if (in_private_key_) return std::string(kMask);

    const size_t key = line.find("https_password");
    if (key == kNone) return mask_user_information(line);
    // Everything behind the key goes: the password may hold a comma or an "@".
    return mask_user_information(line.substr(0, key)).append("https_password = ").append(kMask);
}

}  // namespace drovel
