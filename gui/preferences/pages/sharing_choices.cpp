#include "gui/preferences/pages/sharing_choices.h"

#include <algorithm>

#include "common/text.h"
#include "gui/settings/connection_share.h"

namespace {

enum class Closeness { same_address, same_family, same_interface, primary_interface, unrelated };

Closeness closeness(const ShareChoice& choice, const ShareChoice& stored, const std::string& primary_interface) {
    if (stored.interface_id == kDefaultShareInterface || choice.interface_id != stored.interface_id) {
        return choice.interface_id == primary_interface ? Closeness::primary_interface : Closeness::unrelated;
    }
    if (stored.ip_address.empty() || choice.ip_address == stored.ip_address) return Closeness::same_address;
    const bool same_family = common::contains(choice.ip_address, ":") == common::contains(stored.ip_address, ":");
    return same_family ? Closeness::same_family : Closeness::same_interface;
}

}  // namespace

std::optional<size_t> shown_share_choice(std::span<const ShareChoice> choices, const ShareChoice& stored,
                                         const std::string& primary_interface) {
    if (choices.empty()) return std::nullopt;
    const auto rank = [&](const ShareChoice& choice) { return closeness(choice, stored, primary_interface); };
    return std::ranges::min_element(choices, {}, rank) - choices.begin();
}
