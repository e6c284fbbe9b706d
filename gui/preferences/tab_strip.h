// The preferences' tab control, whose tabs show a picture above their text.
#pragma once

#include <optional>
#include <span>

#include "common/handle.h"
#include "gui/winui/control.h"

#include <commctrl.h>

struct Tab {
    const wchar_t* text;
    int picture;
};

// All measures are pixels.
class TabStrip {
public:
    // Fills the window's client area. The tabs must outlive the strip.
    TabStrip(HWND window, std::span<const Tab> tabs);

    POINT page_origin() const { return page_origin_; }

    // The narrowest client area that shows every tab.
    int width() const { return width_; }

    void resize(int width, int height) const;
    void draw(const DRAWITEMSTRUCT& item) const;

    // The tab that the user chose, when that is what the notification says.
    std::optional<size_t> newly_selected(const NMHDR& notification) const;

private:
    winui::control_ref control() const { return window_.get(); }
    int add_picture(int resource) const;
    void size_tabs();

    std::span<const Tab> tabs_;
    common::Owner<HIMAGELIST, ImageList_Destroy> pictures_;
    common::Owner<HWND, DestroyWindow> window_;
    HWND page_ground_ = nullptr;  // a child of the control
    POINT page_origin_{};
    int width_ = 0;
};
