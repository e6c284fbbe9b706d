#include "helper/engines/openvpn/options.h"

#include <algorithm>

#include "common/text.h"
#include "helper/engines/error.h"
#include "helper/engines/file/values.h"
#include "helper/engines/openvpn/allowed_options.h"

namespace lumrel {
namespace {

using std::string_view;
using form = openvpn_option::form;

constexpr uint16_t kDefaultPort = 1194;

// One word by OpenVPN's rules: quotes count only at its start, and a backslash escapes except in single quotes.
std::string take_word(string_view& text) {
    const char quote = text.front() == '"' || text.front() == '\'' ? text.front() : '\0';
    std::string word;
    for (size_t i = quote ? 1 : 0; i < text.size(); ++i) {
        if (quote ? text[i] == quote : text[i] == ' ' || text[i] == '\t') {
            text = common::trim(text.substr(i + 1));
            return word;
        }
        if (text[i] == '\\' && quote != '\'' && i + 1 < text.size()) ++i;
        word += text[i];
    }
    if (quote) give_up("A quotation is not closed");
    text = {};
    return word;
}

std::vector<std::string> split_words(string_view line) {
    std::vector<std::string> words;
    while (!line.empty() && !line.starts_with('#') && !line.starts_with(';')) words.push_back(take_word(line));
    if (!words.empty() && words.front().starts_with("--")) words.front().erase(0, 2);
    return words;
}

class option_reader {
public:
    explicit option_reader(config_contents& config) : config_(config) {}

    void read(string_view line) {
        if (in_block_) {
            read_block_line(line);
        } else if (line.starts_with('<') && line.ends_with('>')) {
            read_tag(std::string(line.substr(1, line.size() - 2)));
        } else {
            read_option(split_words(line));
        }
    }

    std::vector<openvpn_option> finish() {
        if (in_block_ || in_connection_) give_up("A block is not closed");
        if (config_.remotes.empty()) give_up("The configuration names no server");
        for (host_port& remote : config_.remotes) {
            if (remote.port == 0) remote.port = default_port_;
        }
        return std::move(options_);
    }

private:
    void read_tag(const std::string& tag) {
        if (tag == (in_connection_ ? "/connection" : "connection")) {
            options_.push_back({.shape = in_connection_ ? form::connection_end : form::connection_start});
            in_connection_ = !in_connection_;
        } else if (is_openvpn_block_option(tag)) {
            options_.push_back({.shape = form::block, .words = {tag}});
            in_block_ = true;
        } else {
            give_up("The OpenVPN block '%s' is not allowed", tag.c_str());
        }
    }

    void read_block_line(string_view line) {
        openvpn_option& block = options_.back();
        if (line == "</" + block.words.front() + ">") {
            in_block_ = false;
        } else if (common::contains(line, "</")) {
            give_up("The block '%s' holds another closing tag", block.words.front().c_str());
        } else {
            block.contents.append(line).append("\n");
        }
    }

    void read_option(std::vector<std::string> words) {
        if (!is_allowed_openvpn_option(words)) {
            give_up("The OpenVPN option '%s' is not allowed, or not with these arguments", words.front().c_str());
        }
        if (words.size() > 1) note(words);
        options_.push_back({.words = std::move(words)});
    }

    void note(const std::vector<std::string>& words) {
        const std::string& name = words.front();
        if (is_openvpn_file_option(name)) {
            require_secret(config_, words[1]);
        } else if (name == "remote") {
            const auto port = words.size() > 2 ? common::parse_port(words[2]) : uint16_t{0};
            if (!port || !is_host(words[1])) give_up("A server must read: remote HOST [PORT [PROTOCOL]]");
            config_add_remote(config_, {words[1], *port});
        } else if (name == "port" || name == "rport") {
            default_port_ = common::parse_port(words[1]).value_or(default_port_);
        } else if (name == "dhcp-option" && words.size() > 2) {
            if (!apply_config_option(name + " " + words[1], words[2], config_)) give_up("Invalid dhcp-option");
        } else if (name == "redirect-gateway" && std::ranges::find(words, "def1") != words.end()) {
            config_.flags.set(config_flag::redirect_gateway);
        }
    }

    config_contents& config_;
    std::vector<openvpn_option> options_;
    bool in_block_ = false;
    bool in_connection_ = false;
    uint16_t default_port_ = kDefaultPort;
};

}  // namespace

std::vector<openvpn_option> read_openvpn_options(config_contents& config, property_lines lines) {
    option_reader reader(config);
    for_each_line(lines, [&reader](string_view line) { reader.read(line); });
    return reader.finish();
}

}  // namespace lumrel
