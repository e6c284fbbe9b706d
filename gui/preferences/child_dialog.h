// The frame of a small window that disables the preferences while it is open.
#pragma once

#include "gui/winui/page_builder.h"

class ChildDialog {
public:
    // `width` is in DIP. When the window cannot be created the user is told, and the dialog is false.
    ChildDialog(const wchar_t* class_name, WNDPROC procedure, const wchar_t* title, int width);
    ~ChildDialog();

    explicit operator bool() const { return window_ != nullptr; }
    HWND window() const { return window_; }
    winui::command_map& commands() { return commands_; }

    winui::page_builder start_page(int top, int bottom);

    // Fits the window to the page and shows it in the middle of the preferences.
    void show(winui::page_builder& page);

private:
    const wchar_t* class_name_;
    HWND window_;
    winui::command_map commands_;
    winui::layout layout_;
};
