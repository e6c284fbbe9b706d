#include "helper/engines/network/sharing_rules.h"

#include <algorithm>

#include "common/text.h"

namespace lumrel {
namespace {

constexpr uint32_t kNetshFailed = 1;

std::string name_word() {
    return std::string("name=") + kSharingRuleName;
}

std::string port_list(std::vector<uint16_t> ports) {
    std::ranges::sort(ports);
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    std::vector<std::string> texts;
    for (const uint16_t port : ports) texts.push_back(std::to_string(port));
    return common::join(texts, ",");
}

// Inbound, to this program alone, from the subnets of the computer's own adapters, on whichever network it is.
std::vector<std::string> inbound_rule(const shared_proxy& proxy, const char* protocol) {
    const std::string program = "program=" + common::replace_all(proxy.program, "/", "\\");
    const std::string protocol_word = std::string("protocol=") + protocol;
    return {"add",          "rule",      name_word(),   "dir=in",
            "action=allow", program,     protocol_word, "remoteip=localsubnet",
            "profile=any",  "enable=yes"};
}

}  // namespace

std::vector<std::vector<std::string>> sharing_rule_additions(const shared_proxy& proxy) {
    std::vector<std::string> streams = inbound_rule(proxy, "TCP");
    streams.push_back("localport=" + port_list(proxy.ports));
    // A SOCKS client's datagrams go to a relay socket whose port is chosen for each association.
    return {streams, inbound_rule(proxy, "UDP")};
}

std::vector<std::string> sharing_rule_removal() {
    return {"delete", "rule", name_word()};
}

std::vector<std::string> sharing_rule_listing() {
    return {"show", "rule", name_word()};
}

std::optional<bool> sharing_rules_left(const listing_answer& listing) {
    if (listing.exit_code == 0u) return true;
    const bool service_ran = listing.service_ran_before && listing.service_ran_after;
    if (listing.exit_code == kNetshFailed && service_ran) return false;
    return std::nullopt;
}

}  // namespace lumrel
