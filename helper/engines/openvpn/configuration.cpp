#include "helper/engines/openvpn/configuration.h"

#include <algorithm>

#include "common/base64.h"
#include "common/text.h"
#include "helper/engines/error.h"
#include "helper/engines/file/values.h"
#include "helper/engines/openvpn/allowed_options.h"

namespace lumrel {
namespace {

using std::string_view;
using form = openvpn_option::form;

// OpenVPN reads 255 bytes at a time, and older versions take the rest of a longer line for a new option.
constexpr size_t kLongestLine = 250;
constexpr size_t kBase64LineLength = 64;

// Level 3 has the lines that the GUI watches for. From level 5 on there is a mark for each packet, later the keys.
constexpr string_view kUsualVerbosity = "3";
constexpr string_view kDebugVerbosity = "4";

std::string option_line(std::span<const std::string> words) {
    std::string line = words.front();
    for (const std::string& word : words.subspan(1)) line += " " + openvpn_quoted(word);
    if (line.size() > kLongestLine) give_up("The OpenVPN option '%s' is too long", words.front().c_str());
    return line + "\n";
}

std::string block(const std::string& name, string_view contents) {
    std::string text = "<" + name + ">\n";
    for (const string_view line : common::words(contents, "\r\n")) {
        if (common::contains(line, "</") || has_control_character(common::replace_all(line, "\t", " "))) {
            give_up("The contents of '%s' cannot be passed on to OpenVPN", name.c_str());
        }
        text.append(line).append("\n");
    }
    return text + "</" + name + ">\n";
}

std::string base64_lines(string_view bytes) {
    const std::string encoded = common::base64_encode(common::as_bytes(bytes));
    std::string lines;
    for (size_t i = 0; i < encoded.size(); i += kBase64LineLength) lines += encoded.substr(i, kBase64LineLength) + "\n";
    return lines;
}

std::string secret_block(const std::vector<std::string>& words, const secret_reader& read_secret) {
    const std::string& name = words.front();
    const std::string bytes = read_secret(words[1]);
    const std::string direction = words.size() > 2 ? "key-direction " + words[2] + "\n" : "";
    return direction + block(name, name == "pkcs12" ? base64_lines(bytes) : bytes);
}

bool is_reachable(const config_contents& config, const std::string& host) {
    const auto address = common::IpAddress::parse(host);
    return !address || can_reach_family(config, *address);
}

bool is_left_out(const config_contents& config, const std::vector<std::string>& words, bool in_connection) {
    const std::string& name = words.front();
    if (name == "remote" && words.size() > 1) return !in_connection && !is_reachable(config, words[1]);
    return config.flags.has(config_flag::block_dns_override) &&
           (name == "dhcp-option" || std::ranges::find(words, "block-outside-dns") != words.end());
}

// The first filter that matches wins, so these stand before the connection's own.
std::string opening_options(const config_contents& config) {
    if (!config.flags.has(config_flag::block_dns_override)) return "";
    return "pull-filter ignore \"dhcp-option\"\npull-filter ignore \"dns \"\npull-filter ignore "
           "\"block-outside-dns\"\n";
}

// The last of an option wins, so these stand behind the connection's own.
std::string closing_options(const config_contents& config, std::span<const openvpn_option> options) {
    std::string text = "script-security 1\nverb ";
    text.append(config.flags.has(config_flag::debug) ? kDebugVerbosity : kUsualVerbosity).append("\n");
    if (config.flags.has(config_flag::mtu_given)) text += "tun-mtu " + std::to_string(config.mtu) + "\n";
    if (config.flags.has(config_flag::block_dns_override)) return text;
    for (const std::string& server : config.dns_servers) {
        const std::vector<std::string> words = {"dhcp-option", "DNS", server};
        if (std::ranges::find(options, words, &openvpn_option::words) == options.end()) text += option_line(words);
    }
    return text;
}

}  // namespace

std::string openvpn_configuration(const config_contents& config, std::span<const openvpn_option> options,
                                  const secret_reader& read_secret) {
    if (std::ranges::none_of(config.remotes,
                             [&](const host_port& remote) { return is_reachable(config, remote.host); })) {
        give_up("The local network cannot reach any of the servers");
    }
    std::string text = opening_options(config);
    bool in_connection = false;
    for (const openvpn_option& option : options) {
        if (option.shape == form::connection_start || option.shape == form::connection_end) {
            in_connection = option.shape == form::connection_start;
            text += in_connection ? "<connection>\n" : "</connection>\n";
        } else if (option.shape == form::block) {
            text += block(option.words.front(), option.contents);
        } else if (is_openvpn_file_option(option.words.front())) {
            text += secret_block(option.words, read_secret);
        } else if (!is_left_out(config, option.words, in_connection)) {
            text += option_line(option.words);
        }
    }
    return text + closing_options(config, options);
}

std::string openvpn_quoted(string_view word) {
    return '"' + common::replace_all(common::replace_all(word, "\\", "\\\\"), "\"", "\\\"") + '"';
}

}  // namespace lumrel
