#include "gui/runtime/sharing_choice.h"

#include <algorithm>

namespace {

using Interfaces = std::span<const SharingInterface>;

std::string first_address(const SharingInterface& candidate) {
    for (const auto* addresses : {&candidate.ipv4_addresses, &candidate.ipv6_addresses}) {
        if (!addresses->empty() && !addresses->front().empty()) return addresses->front();
    }
    return {};
}

bool has_address(const SharingInterface& candidate, std::string_view address) {
    return !address.empty() && (std::ranges::count(candidate.ipv4_addresses, address) != 0 ||
                                std::ranges::count(candidate.ipv6_addresses, address) != 0);
}

const SharingInterface* find_interface(Interfaces interfaces, std::string_view name) {
    const auto found = std::ranges::find(interfaces, name, &SharingInterface::name);
    return name.empty() || found == interfaces.end() ? nullptr : &*found;
}

SharingChoice choose_default(Interfaces interfaces, std::string_view default_name, SharingChoiceReason reason) {
    const SharingInterface* preferred = find_interface(interfaces, default_name);
    if (preferred && !first_address(*preferred).empty()) return {preferred->name, first_address(*preferred), reason};
    for (const SharingInterface& candidate : interfaces) {
        if (!first_address(candidate).empty()) return {candidate.name, first_address(candidate), reason};
    }
    return {};
}

}  // namespace

SharingChoice choose_sharing_address(Interfaces interfaces, std::string_view default_interface,
                                     std::string_view saved_interface, std::string_view saved_address) {
    if (saved_interface.empty() || saved_interface == "default") {
        return choose_default(interfaces, default_interface, SharingChoiceReason::default_interface);
    }
    if (const SharingInterface* saved = find_interface(interfaces, saved_interface)) {
        if (has_address(*saved, saved_address)) {
            return {saved->name, std::string(saved_address), SharingChoiceReason::saved_address};
        }
        if (const std::string address = first_address(*saved); !address.empty()) {
            return {saved->name, address, SharingChoiceReason::saved_interface};
        }
    }
    return choose_default(interfaces, default_interface, SharingChoiceReason::saved_interface_unavailable);
}

const char* sharing_choice_reason_name(SharingChoiceReason reason) {
    switch (reason) {
        case SharingChoiceReason::no_interface: return "no interface to share on";
        case SharingChoiceReason::saved_address: return "the saved address";
        case SharingChoiceReason::saved_interface:
            return "the saved interface; the saved address is not on it right now";
        case SharingChoiceReason::default_interface: return "the default interface";
        case SharingChoiceReason::saved_interface_unavailable:
            return "the default interface; the saved interface is not available";
    }
    return "unknown";
}
