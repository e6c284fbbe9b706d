#include "helper/engines/file/connection_file.h"

#include <algorithm>

#include "common/text.h"
#include "common/utf.h"
#include "helper/engines/error.h"
#include "helper/engines/file/directives.h"
#include "helper/engines/file/values.h"
#include "helper/service/library/log.h"
#include "ipc/connection_file.h"

namespace lumrel {
namespace {

constexpr size_t kLargestConnectionFile = size_t{16} * 1024 * 1024;
constexpr size_t kLongestDnsServer = 64;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::vector<property_line> non_empty_lines(std::string_view text) {
    std::vector<property_line> lines;
    int number = 0;
    for (const std::string_view raw : common::split(text, '\n')) {
        ++number;
        const std::string_view line = common::trim(raw, " \t\r");
        if (!line.empty()) lines.push_back({number, line});
    }
    return lines;
}

bool is_comment(std::string_view line) {
    return line.starts_with(';') || line.starts_with('#');
}

// The engines have ideas of their own about where a line ends; without control characters they cannot differ.
void require_plain_text(std::string_view line) {
    if (std::ranges::any_of(line, [](char c) { return c != '\t' && common::is_control(c); })) {
        give_up("The line holds a control character");
    }
}

}  // namespace

std::vector<property_line> read_connection_file(config_contents& config, std::string_view text) {
    if (text.size() > kLargestConnectionFile) give_up("The file is too large");
    if (!common::is_valid_utf8(text)) give_up("The file is not UTF-8 text");
    common::consume(text, kByteOrderMark);

    std::vector<property_line> lines = non_empty_lines(text);
    for_each_line(lines, [&config](std::string_view line) {
        require_plain_text(line);
        const auto [prefix, directive] = split_first_word(line);
        if (prefix == ipc::kDirectivePrefix || prefix == ipc::kOtherDirectivePrefix) apply_directive(config, directive);
    });
    std::erase_if(lines, [](const property_line& line) { return is_comment(line.text); });
    return lines;
}

void for_each_line(property_lines lines, const std::function<void(std::string_view)>& read) {
    for (const property_line& line : lines) {
        try {
            read(line.text);
        } catch (engine_error& error) {
            error.line = line.number;
            throw;
        }
    }
}

bool apply_config_option(std::string_view key, std::string_view value, config_contents& config) {
    if (key == "dhcp-option DOMAIN") {
        config.dns_domain = value;
        config.flags.set(config_flag::domain_from_file);
    } else if (key == "dhcp-option DNS") {
        if (value.size() > kLongestDnsServer) {
            lumrel_log(kOrdinary, "Option key '%s' with value '%s' has invalid length", std::string(key).c_str(),
                       std::string(value).c_str());
            return false;
        }
        config.dns_servers.emplace_back(value);
    }
    return true;
}

}  // namespace lumrel
