#include "gui/trace/window/trace_page.h"

#include <commctrl.h>
#include <richedit.h>

#include "gui/winui/display_scale.h"
#include "gui/winui/fonts.h"

namespace {

constexpr int kTooltipWidth = 360;
constexpr int kAnalysisMargin = 8;
constexpr LPARAM kLongestTraceText = 64 * 1024 * 1024;
constexpr LPARAM kLongestAnalysisText = 16 * 1024 * 1024;
constexpr DWORD kTabStyle = BS_AUTORADIOBUTTON | BS_PUSHLIKE;
constexpr DWORD kViewStyle = ES_MULTILINE | WS_VSCROLL | WS_TABSTOP;

constexpr wchar_t kPrivacyNote[] =
    L"The trace records which apps connect to which addresses, through the VPN and outside it, and the exported file "
    L"includes the app's log and the VPN engine's, which name the sites that apps reach. Send it only to support.";
constexpr wchar_t kClearTip[] = L"Erases the stopped trace without exporting it.";
constexpr wchar_t kFocusTip[] =
    L"The trace probes the focused app more often, for a better analysis: its busiest connection through the VPN gets "
    L"an alert and a diagnosis when it receives nothing for 10 seconds, and its remote server is probed every 30 "
    L"seconds.";
constexpr wchar_t kSimpleProbingTip[] =
    L"For networks that slow down or block a line that sends many packets: the trace probes the VPN server address it "
    L"follows as usual, and the server's other addresses less often (a ping every 5 seconds, a connection once a "
    L"minute). It finds a dead address or a refused port later. Takes effect when the trace starts.";

void prepare_view(winui::control_ref view, HFONT font, LPARAM longest_text) {
    view.send(WM_SETFONT, font, FALSE);
    view.send(EM_SETREADONLY, TRUE);
    view.send(EM_SHOWSCROLLBAR, SB_VERT, TRUE);
    view.send(EM_EXLIMITTEXT, 0, longest_text);
}

}  // namespace

TracePage::TracePage(HWND parent) : window(parent) {
    layout.width = kSize.cx;
    add_rows();
    set_anchors();
    add_tooltips();
    set_looks();
    layout.show_all();
    analysis_view.show(false);
    trace_tab.set_check(true);
    layout.relayout(window);
}

void TracePage::add_rows() {
    winui::page_builder page(window, {}, {.top = 10}, layout, commands, winui::message_font(), winui::message_font());
    page.add_row(26, [this](winui::row& row) {
        start_stop = row.add_button(14, 104, 26, L"Start trace");
        export_button = row.add_button(126, 104, 26, L"Export trace");
        clear_button = row.add_button(238, 104, 26, L"Clear trace");
        status = row.add_control(356, 410, 16, L"STATIC", L"", SS_NOPREFIX | SS_PATHELLIPSIS);
    });
    page.skip(6);
    page.add_row(26, [this](winui::row& row) {
        simple_probing = row.add_check(16, 120, L"Simple probing", false, nullptr);
        focus_button = row.add_button(144, 280, 26, L"");
    });
    page.skip(8);
    page.add_row(30, [this](winui::row& row) { privacy_note = row.add_label(16, 748, kPrivacyNote, 30); });
    page.skip(6);
    page.add_row(26, [this](winui::row& row) {
        trace_tab = row.add_control(14, 76, 26, L"button", L"Trace", kTabStyle | WS_GROUP | WS_TABSTOP);
        analysis_tab = row.add_control(90, 76, 26, L"button", L"Analysis", kTabStyle);
        app_label = row.add_control(182, 128, 16, L"STATIC", L"App with the problem:", WS_GROUP);
        app_chooser = row.add_combo(312, 290, 260, 24);
        open_close = row.add_button(606, 160, 26, L"Open exported trace…");
    });
    page.skip(4);
    page.add_row(16, [this](winui::row& row) { note = row.add_label(16, 748, L""); });
    page.skip(4);
    const int rest = kSize.cy - page.current_y();
    page.add_row(rest, [this, rest](winui::row& row) {
        trace_view = row.add_control(0, kSize.cx, rest, MSFTEDIT_CLASS, L"", kViewStyle);
        analysis_view = row.add_control(0, kSize.cx, rest, MSFTEDIT_CLASS, L"", kViewStyle);
    });
    page.finish();
}

void TracePage::set_anchors() {
    for (const HWND control : {status, privacy_note, app_chooser, note}) layout.set_anchor(control, winui::kAlongTop);
    layout.set_anchor(open_close, winui::kTopRight);
    for (const HWND view : {trace_view, analysis_view}) layout.set_anchor(view, winui::kFill);
}

void TracePage::add_tooltips() {
    winui::control_ref(layout.tooltip_window(window)).send(TTM_SETMAXTIPWIDTH, 0, scale_by_dpi(kTooltipWidth));
    layout.add_tooltip(window, clear_button, kClearTip);
    layout.add_tooltip(window, focus_button, kFocusTip);
    layout.add_tooltip(window, simple_probing, kSimpleProbingTip);
}

void TracePage::set_looks() const {
    for (const HWND label : {status, privacy_note, note}) winui::set_text_color(label, GetSysColor(COLOR_GRAYTEXT));
    prepare_view(trace_view, winui::monospace_font(), kLongestTraceText);
    prepare_view(analysis_view, winui::message_font(), kLongestAnalysisText);
    const int margin = scale_by_dpi(kAnalysisMargin);
    analysis_view.send(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(margin, margin));
}
