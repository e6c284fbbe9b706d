// Lays out a window's controls from code, in rows from top to bottom. All measures are DIP.
//
// A window sets its layout's width, adds rows, calls finish, registers handlers and anchors, and ends with the
// layout's show_all and relayout. Main thread only, like everything in winui.
#pragma once

#include <functional>
#include <string>

#include "gui/winui/command_map.h"
#include "gui/winui/control.h"
#include "gui/winui/layout.h"

namespace winui {

struct page_metrics {
    int heading_x = 5;
    int check_x = 12;
    int dependent_check_x = 35;  // of a check box that depends on the one above it
    int top = 0;
    int bottom = 0;
    int heading_height = 16;
    int heading_space = 12;  // before every heading but the first
    int check_height = 20;
    int check_advance = 21;
    int multiline_check_height = 30;
    int check_width = 343;
    int label_height = 16;
};

struct check_opts {
    bool multiline = false;
    int width = 0;  // 0: the metrics' check_width
    bool enabled = true;
    bool hidden = false;
    const wchar_t* tooltip = nullptr;
};

using check_handler = std::function<void(bool checked)>;

class page_builder;

// Makes controls that are centred vertically in one row.
class row {
public:
    row(page_builder& page, int height, bool hidden) : page_(page), height_(height), hidden_(hidden) {}

    // A height of 0 is the metrics' label_height.
    control_ref add_label(int x, int width, const std::wstring& text, int height = 0);
    control_ref add_button(int x, int width, int height, const std::wstring& text);

    // WS_CHILD is added to the style.
    control_ref add_control(int x, int width, int height, const wchar_t* window_class, const std::wstring& text,
                            DWORD style, DWORD extended_style = 0);

    // A read-only box whose text can be selected and copied.
    control_ref add_edit(int x, int width, int height);

    checkbox add_check(int x, int width, const std::wstring& text, bool checked, check_handler on_change,
                       check_opts options = {});

    // With a visible height of 0 the closed box keeps its own height and stands at the row's top.
    control_ref add_combo(int x, int width, int list_height, int visible_height);

    // A number field from 0 to `maximum` with arrows; returns the field.
    control_ref add_spin(int x, int width, int height, int maximum, const std::wstring& text,
                         std::function<void()> on_update);

private:
    int center_y(int control_height) const;

    page_builder& page_;
    int height_;
    bool hidden_;
};

class page_builder {
public:
    // `origin` is in pixels. No control is visible until the layout's show_all.
    page_builder(HWND parent, POINT origin, const page_metrics& metrics, layout& page_layout, command_map& commands,
                 HFONT font, HFONT heading_font);

    // The controls of a hidden row stay invisible until the window shows them itself.
    void add_row(int height, const std::function<void(row&)>& fill, bool hidden = false);
    void add_heading(const std::wstring& text);
    checkbox add_check(int x, const std::wstring& text, bool checked, check_handler on_change,
                       const check_opts& options = {});

    void skip(int distance) { y_ += distance; }
    int current_y() const { return y_; }
    const page_metrics& metrics() const { return metrics_; }

    // Stores the page's height in the layout and returns it.
    int finish();

private:
    friend class row;

    struct Box {
        int x, y, width, height;
    };

    struct Control {
        const wchar_t* window_class;
        std::wstring text;
        DWORD style = 0;
        DWORD extended_style = 0;
        Box box;
        HFONT font = nullptr;
        bool hidden = false;
        int extent = -1;  // how far down it reaches, where that is not its height
    };

    control_ref create_control(const Control& control);
    checkbox make_check(Box box, const std::wstring& text, bool checked, check_handler on_change,
                        const check_opts& options);

    HWND parent_;
    page_metrics metrics_;
    layout& layout_;
    command_map& commands_;
    HFONT font_;
    HFONT heading_font_;
    int y_;
    int max_bottom_ = 0;
    bool first_heading_ = true;
};

}  // namespace winui
