#include "gui/preferences/pages/sharing_choices.h"

#include <gtest/gtest.h>

namespace {

TEST(SharingChoices, AVanishedAddressGivesWayToTheNearestOne) {
    const ShareChoice choices[] = {{"Wi-Fi", "10.0.0.2"},
                                   {"Wi-Fi", "fd00::2"},
                                   {"Wi-Fi", "fd00::3"},
                                   {"Ethernet", "192.168.1.2"},
                                   {"Dock", "fd01::2"}};
    const std::pair<ShareChoice, size_t> cases[] = {
        {{"default", "fd00::3"}, 3}, {{"Wi-Fi", "fd00::3"}, 2}, {{"Wi-Fi", "fd00::9"}, 1},
        {{"Wi-Fi", ""}, 0},          {{"Dock", "10.1.0.1"}, 4}, {{"Gone", "10.0.0.2"}, 3},
    };
    for (const auto& [stored, shown] : cases) {
        EXPECT_EQ(shown_share_choice(choices, stored, "Ethernet"), shown)
            << stored.interface_id << " " << stored.ip_address;
    }
    EXPECT_EQ(shown_share_choice(choices, {"Gone", ""}, ""), 0U);
    EXPECT_FALSE(shown_share_choice({}, {"Wi-Fi", ""}, "Wi-Fi"));
}

}  // namespace
