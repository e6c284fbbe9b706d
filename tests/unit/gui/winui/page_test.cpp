#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "common/handle.h"
#include "gui/winui/display_scale.h"
#include "gui/winui/page_builder.h"

namespace winui {
namespace {

using Box = std::array<LONG, 4>;  // x, y, width, height

struct Page : testing::Test {
    ~Page() override { set_dpi(96); }

    Box box_of(HWND control) const {
        RECT edges;
        GetWindowRect(control, &edges);
        return {edges.left, edges.top, edges.right - edges.left, edges.bottom - edges.top};
    }

    common::Owner<HWND, DestroyWindow> parent{
        CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 800, 800, nullptr, nullptr, nullptr, nullptr)};
    layout controls;
    command_map commands;
    page_builder page{parent.get(), {3, 4}, {.top = 10, .bottom = 12}, controls, commands, nullptr, nullptr};
};

TEST_F(Page, RowsFollowEachOtherAtTheDisplaysScale) {
    set_dpi(144);
    control_ref label, combo;
    page.add_heading(L"First");
    page.add_check(12, L"Two lines", false, {}, {.multiline = true});
    page.add_heading(L"Second");
    EXPECT_EQ(page.current_y(), 10 + 16 + 31 + 12 + 16);
    page.skip(1);
    page.add_row(24, [&](row& line) { label = line.add_label(12, 46, L"Label"); });
    page.add_row(25, [&](row& line) { combo = line.add_combo(0, 100, 260, 24); });

    EXPECT_EQ(box_of(label), (Box{3 + 18, 4 + 135, 69, 24}));
    EXPECT_NEAR(box_of(combo)[3], 36, 2);  // Wine adds to the item height that it is given
    EXPECT_EQ(page.finish(), 110 + 25 + 12);
}

TEST_F(Page, AnchorsMoveOrStretchAControl) {
    const std::pair<anchors, Box> cases[] = {{{}, {13, 14, 50, 20}},
                                             {kBottomRight, {43, 21, 50, 20}},
                                             {kAlongTop, {13, 14, 80, 20}},
                                             {kFill, {13, 14, 80, 27}}};
    std::vector<control_ref> made;
    page.add_row(20, [&](row& line) {
        for (const auto& one : cases)
            controls.set_anchor(made.emplace_back(line.add_button(10, 50, 20, L"")), one.first);
    });
    controls.width = 100;
    controls.relayout(130, page.finish() + 7);
    for (size_t index = 0; index < made.size(); ++index) EXPECT_EQ(box_of(made[index]), cases[index].second) << index;
}

TEST_F(Page, AHandlerMayDestroyItsOwnMap) {
    auto map = std::make_unique<command_map>();
    std::string seen;
    map->add(parent.get(), BN_CLICKED, [&, text = std::string(100, 'x')] {
        map.reset();
        seen = text;
    });
    EXPECT_FALSE(map->dispatch(parent.get(), EN_CHANGE));
    EXPECT_TRUE(map->dispatch(parent.get(), BN_CLICKED));
    EXPECT_EQ(seen, std::string(100, 'x'));
}

}  // namespace
}  // namespace winui
