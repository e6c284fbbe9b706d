// Whatever passes the filter holds only allowed options when it is read as OpenVPN reads it: 255 bytes at a time.
#include <cstdlib>

#include "common/text.h"
#include "helper/engines/error.h"
#include "helper/engines/openvpn/allowed_options.h"
#include "helper/engines/openvpn/configuration.h"
#include "helper/engines/openvpn/management_messages.h"

namespace {

using namespace lumrel;

constexpr size_t kOpenVpnLineBuffer = 255;

bool is_harmless(std::string_view line) {
    std::vector<std::string> words;
    for (const std::string_view word : common::words(line)) words.emplace_back(common::trim(word, "\""));
    if (words.empty() || line == "script-security 1") return true;
    // Arguments may hold blanks, so these are judged by their name alone.
    const std::string& name = words.front();
    if (name == "setenv" || name == "http-proxy" || name == "socks-proxy") return true;
    return !is_openvpn_file_option(name) && is_allowed_openvpn_option(words);
}

void check(std::string_view text) {
    std::string closing_tag;
    while (!text.empty()) {
        const size_t length = std::min(text.find('\n') + 1, kOpenVpnLineBuffer);
        const std::string_view line = common::trim(text.substr(0, length));
        text.remove_prefix(length);
        if (!closing_tag.empty()) {
            if (line.starts_with(closing_tag)) closing_tag.clear();
        } else if (line.starts_with('<') && is_openvpn_block_option(common::trim(line, "<>"))) {
            closing_tag = "</" + std::string(line.substr(1));
        } else if (line != "<connection>" && line != "</connection>" && !is_harmless(line)) {
            std::abort();
        }
    }
}

}  // namespace

// What follows the first zero byte is the contents of every secret.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = common::split(common::as_text({data, size}), '\0');
    parse_management_line(parts.back());
    try {
        config_contents config;
        const auto options = read_openvpn_options(config, read_connection_file(config, parts.front()));
        check(
            openvpn_configuration(config, options, [&parts](const std::string&) { return std::string(parts.back()); }));
    } catch (const engine_error&) {
        return 0;
    }
    return 0;
}
