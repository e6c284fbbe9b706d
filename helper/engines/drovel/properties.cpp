#include "helper/engines/drovel/properties.h"

#include <set>

#include "common/ip_range.h"
#include "common/text.h"
#include "helper/engines/error.h"
#include "helper/engines/file/values.h"
#include "helper/service/library/log.h"

namespace lumrel {
namespace {

using std::string_view;

std::optional<acl_kind> list_named(string_view key) {
    if (key == "blist") return acl_kind::blist;
    if (key == "wlist") return acl_kind::wlist;
    if (key == "rlist") return acl_kind::rlist;
    if (key == "dlist") return acl_kind::dlist;
    return std::nullopt;
}

bool add_redirect(config_contents& config, string_view text) {
    const string_view range = split_first_word(text).word;
    return (range == "any" || common::IpRange::parse(range)) && config_add_redirect_rule(config, text);
}

// The first match wins, so the user's own rules go before the provider's lists.
void prepend_bypass_rules(config_contents& config) {
    for (auto rule = config.bypass_rules.rbegin(); rule != config.bypass_rules.rend(); ++rule) {
        if (const auto pattern = format_bypass_rule_pattern(*rule)) {
            config_prepend_acl_entry(config, acl_kind::blist, *pattern);
        }
    }
}

}  // namespace

std::vector<upstream> read_drovel_properties(config_contents& config, const drovel_protocol& protocol,
                                             property_lines lines) {
    std::vector<upstream> upstreams;
    for_each_line(lines, [&](string_view line) {
        const auto [key, value] = split_first_word(line);
        const auto list = list_named(key);
        if (key == protocol.server_key) {
            upstreams.push_back(parse_server_line(config, protocol.scheme, value));
            config_add_remote(config, upstreams.back().server);
        } else if (list && !value.empty()) {
            config_add_acl_entry(config, *list, value);
        } else if (key != "redir" || !add_redirect(config, value)) {
            lumrel_log(kOrdinary, "Ignoring unknown or invalid property '%s'", std::string(key).c_str());
        }
    });
    if (upstreams.empty()) give_up("The configuration names no server");
    for (const alt_dest& entry : config.alt_dests) upstreams.push_back(parse_alt_dest(config, entry));
    prepend_bypass_rules(config);
    return upstreams;
}

void read_hosts_file(config_contents& config, string_view text) {
    std::set<std::string> names;
    for (const string_view line : common::split(text, '\n')) {
        const auto words = common::words(line.substr(0, line.find('#')));
        if (words.empty() || !common::IpAddress::parse(words.front())) continue;
        for (const string_view word : std::span(words).subspan(1)) {
            if (auto name = bypass_rule_normalize(bypass_rule_type::exact_domain, word)) names.insert(*name);
        }
    }
    config.hosts_file.clear();
    for (const std::string& name : names) {
        const auto pattern = format_bypass_rule_pattern({bypass_rule_type::exact_domain, name});
        if (pattern) config_add_hosts_file_entry(config, acl_kind::blist, *pattern);
    }
}

}  // namespace lumrel
