// The Windows Defender Firewall rules that let the devices of the local network reach a shared proxy, as netsh's
// words. Windows blocks what they send unasked, and a program that a service starts gets no prompt to allow it.
#pragma once

#include <cstdint>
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

}  // namespace lumrel
