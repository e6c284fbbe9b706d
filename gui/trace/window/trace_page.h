// The controls of the trace window, and their places.
#pragma once

#include "gui/winui/page_builder.h"

struct TracePage {
    static constexpr SIZE kSize{780, 452};

    // The controls have no handlers yet, and the trace tab is in front.
    explicit TracePage(HWND parent);

    const HWND window;
    winui::command_map commands;
    winui::layout layout;

    winui::control_ref start_stop, export_button, clear_button, status;
    winui::control_ref simple_probing, focus_button;
    winui::control_ref privacy_note;
    winui::control_ref trace_tab, analysis_tab, app_label, app_chooser, open_close;
    winui::control_ref note;
    winui::control_ref trace_view, analysis_view;

private:
    void add_rows();
    void set_anchors();
    void add_tooltips();
    void set_looks() const;
};
