// Owns the controls of one page, and moves and stretches the anchored ones when the window is resized.
#pragma once

#include <vector>

#include "common/win32.h"

namespace winui {

// The edges of the window from which a control keeps its distance.
struct anchors {
    bool left = true;
    bool top = true;
    bool right = false;
    bool bottom = false;
};

inline constexpr anchors kFill{true, true, true, true};
inline constexpr anchors kAlongTop{true, true, true, false};
inline constexpr anchors kTopRight{false, true, true, false};
inline constexpr anchors kBottomLeft{true, false, false, true};
inline constexpr anchors kBottomRight{false, false, true, true};

struct layout_child {
    HWND window;
    bool hidden;  // show_all leaves it invisible
    RECT design;  // DIP, from the origin
    anchors anchored;
};

class layout {
public:
    layout() = default;
    layout(const layout&) = delete;
    layout& operator=(const layout&) = delete;
    ~layout() { destroy_all(); }

    // A null handle is ignored. A child without a rectangle must not be given anchors.
    void add_child(HWND window, bool hidden = false, RECT design = {});
    void set_anchor(HWND window, anchors anchored);

    // Takes the client area's size in pixels.
    void relayout(int client_width, int client_height) const;
    void relayout(HWND parent) const;

    // DIP: the content's height, or reserved_height when that is more.
    int min_height() const;

    void show_all() const;
    void hide_all() const;
    void destroy_all();

    // The page's one tooltip window, created at the first use.
    HWND tooltip_window(HWND parent);
    void add_tooltip(HWND parent, HWND control, const wchar_t* text);

    HWND background = nullptr;  // a full-window picture among the children, if the window has one
    POINT origin{};             // pixels
    int width = 0;              // DIP, as are the heights
    int content_height = 0;
    int reserved_height = 0;

private:
    std::vector<layout_child> children_;
    HWND tooltip_ = nullptr;
};

}  // namespace winui
