// Which of the computer's addresses the Sharing page shows as chosen.
#pragma once

#include <optional>
#include <span>
#include <string>

struct ShareChoice {
    std::string interface_id;
    std::string ip_address;

    bool operator==(const ShareChoice&) const = default;
};

// The stored address or, when that is gone, the nearest thing to it. Nothing only when there are no choices.
std::optional<size_t> shown_share_choice(std::span<const ShareChoice> choices, const ShareChoice& stored,
                                         const std::string& primary_interface);
