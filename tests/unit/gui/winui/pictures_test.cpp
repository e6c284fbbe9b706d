#include "gui/winui/pictures.h"

#include <gtest/gtest.h>
#include <objbase.h>

namespace winui {
namespace {

LONG width_of(const Bitmap& bitmap) {
    BITMAP facts{};
    GetObjectW(bitmap.get(), sizeof facts, &facts);
    return facts.bmWidth;
}

TEST(Pictures, AllTheArtworkLoadsAtTheSizeAskedFor) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    std::vector<int> pictures{IDP_HEADER,       IDP_GENERAL_TAB, IDP_ACCOUNTS_TAB,
                              IDP_ADVANCED_TAB, IDP_SHARING_TAB, IDP_BYPASS_TAB};
    for (int index = 0; index < SERVER_ICON_COUNT; ++index) pictures.push_back(IDP_FIRST_SERVER_ICON + index);
    for (const int picture : pictures) EXPECT_EQ(width_of(load_png_resource_bitmap(picture, 20, 20)), 20) << picture;
    for (const int icon :
         {IDI_PROGRAM, IDI_CONNECTED, IDI_CONNECTED_OVERLAY, IDI_OPTIONS, IDI_SHARE, IDI_AGE_WARNING, IDI_AGE_ERROR}) {
        EXPECT_TRUE(load_icon(icon, 24)) << icon;
    }
    EXPECT_EQ(width_of(load_png_resource_bitmap(IDP_GENERAL_TAB, 0, 0)), 96);
    EXPECT_FALSE(load_png_resource_bitmap(999, 16, 16));
}

}  // namespace
}  // namespace winui
