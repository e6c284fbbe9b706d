// Picks the interface and address on which the local proxy is shared.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

struct SharingInterface {
    std::string name;
    std::vector<std::string> ipv4_addresses;  // preferred
    std::vector<std::string> ipv6_addresses;
};

enum class SharingChoiceReason {
    no_interface = 0,
    saved_address = 1,
    saved_interface = 2,
    default_interface = 3,
    saved_interface_unavailable = 4,
};

struct SharingChoice {
    std::string interface_name;  // both empty when nothing can be shared
    std::string address;
    SharingChoiceReason reason = SharingChoiceReason::no_interface;
};

// A saved interface that is empty or "default" asks for the default interface.
SharingChoice choose_sharing_address(std::span<const SharingInterface> interfaces, std::string_view default_interface,
                                     std::string_view saved_interface, std::string_view saved_address);

const char* sharing_choice_reason_name(SharingChoiceReason reason);
