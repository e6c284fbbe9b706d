// The Windows Defender Firewall rules that let the devices of the local network reach a shared proxy, as netsh's
// words, and what netsh's answer about them tells. Windows blocks what the devices send unasked, and a program that a
// service starts gets no prompt to allow it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumrel {

// Every rule has this name, which is ours alone: removing the rules of that name removes all that we added.
inline constexpr const char* kSharingRuleName = "Velquin shared proxy";

struct shared_proxy {
    std::string program;          // the engine that listens
    std::vector<uint16_t> ports;  // its listeners', which may repeat
};

// The words that follow "netsh advfirewall firewall", one command for each rule.
std::vector<std::vector<std::string>> sharing_rule_additions(const shared_proxy& proxy);
std::vector<std::string> sharing_rule_removal();
std::vector<std::string> sharing_rule_listing();

// What netsh answered to the listing, between two looks at whether the firewall's service runs.
struct listing_answer {
    bool service_ran_before = false;
    std::optional<uint32_t> exit_code;  // nothing when netsh did not end
    bool service_ran_after = false;
};

// Whether rules of ours are left; nothing when that cannot be told. netsh fails with the exit code that it gives when
// no rule matches also while the firewall's service does not run or is still starting, and its words are translated.
std::optional<bool> sharing_rules_left(const listing_answer& listing);

}  // namespace lumrel
