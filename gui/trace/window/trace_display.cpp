#include "gui/trace/window/trace_display.h"

#include <utility>

#include "gui/runtime/dispatch_queue.h"
#include "gui/trace/session/connectivity_trace.h"
#include "gui/trace/window/focus_menu.h"
#include "gui/trace/window/trace_commands.h"
#include "gui/winui/popup_menu.h"
#include "gui/winui/rich_edit.h"

namespace {

void observe_trace_change(Notification) {
    dispatch_async(get_main_queue(), [] {
        if (!trace_display()) return;
        if (connectivity_trace::running()) last_export_path.clear();
        trace_display()->refresh();
    });
}

}  // namespace

TraceDisplay::TraceDisplay(HWND window)
    : page(window),
      was_running_(connectivity_trace::running()),
      trace_changes_(kConnectivityTraceChanged, observe_trace_change) {
    add_commands();
    page.simple_probing.set_check(connectivity_trace::simple_probing());
    refresh();
    update_focus_button();
    list_apps_in_background();
    if (TraceFacts::read().is_at_rest()) analysis.refresh_analysis(false);
}

void TraceDisplay::add_commands() {
    const auto add_deferred = [this](HWND button, void (*command)()) {
        page.commands.add(button, BN_CLICKED, [this, command] { defer(command); });
    };
    add_deferred(page.start_stop, start_or_stop_trace);
    add_deferred(page.export_button, export_trace);
    add_deferred(page.clear_button, confirm_clear_trace);
    add_deferred(page.focus_button, choose_focus);
    add_deferred(page.open_close, open_exported_trace);
    page.commands.add(page.simple_probing, BN_CLICKED,
                      [this] { toggle_simple_probing(page.simple_probing.checked()); });
}

void TraceDisplay::refresh() {
    update_trace_status();
    view_.read_trace_tail();
}

void TraceDisplay::update_trace_status() {
    const TraceFacts facts = TraceFacts::read();
    follow_running_state(facts);

    page.start_stop.update_text(facts.running ? L"Stop trace" : L"Start trace");
    page.start_stop.enable(!facts.exporting && !stopping_);
    page.export_button.enable(facts.is_at_rest());
    page.clear_button.enable(facts.is_at_rest());
    page.simple_probing.enable(!facts.running);

    const bool is_analysable = analysis.has_export() || facts.is_at_rest();
    for (const winui::control_ref control : {page.analysis_tab, page.app_label, page.app_chooser})
        control.enable(is_analysable);
    if (!is_analysable && analysis.is_in_front()) analysis.show_trace_tab();

    page.open_close.update_text(analysis.has_export() ? L"Close exported trace" : L"Open exported trace…");
    page.status.update_text(trace_status_text(facts, stopping_, last_export_path));
}

// A trace that starts is shown live, and one that stops is analysed.
void TraceDisplay::follow_running_state(const TraceFacts& facts) {
    if (!facts.running) stopping_ = false;
    if (std::exchange(was_running_, facts.running) == facts.running) return;
    if (facts.running) {
        analysis.invalidate();
        analysis.show_trace_tab();
    } else if (facts.size > 0) {
        analysis.close_export();
        analysis.refresh_analysis(true);
    }
}

void TraceDisplay::update_focus_button() const {
    const std::wstring caption =
        focus_button_caption(connectivity_trace::attention_focus(), installed_apps_.value_or(InstalledApps{}));
    page.focus_button.update_text(winui::escape_mnemonics(caption));
}

const InstalledApps& TraceDisplay::installed_apps() {
    if (!installed_apps_) installed_apps_ = list_installed_apps();
    return *installed_apps_;
}

void TraceDisplay::list_apps_in_background() {
    dispatch_async(get_global_queue(), [] {
        dispatch_async(get_main_queue(), [apps = list_installed_apps()] {
            TraceDisplay* display = trace_display();
            if (!display) return;
            if (!display->installed_apps_) display->installed_apps_ = apps;
            display->update_focus_button();
        });
    });
}

void TraceDisplay::defer(std::function<void()> action) {
    if (PostMessageW(page.window, kDeferredMessage, 0, 0)) deferred_.push_back(std::move(action));
}

void TraceDisplay::run_deferred() {
    if (deferred_.empty()) return;
    const std::function<void()> action = std::move(deferred_.front());
    deferred_.pop_front();
    action();
}

void TraceDisplay::resized() {
    const bool at_end = winui::is_scrolled_to_bottom(page.trace_view);
    page.layout.relayout(page.window);
    if (at_end) winui::scroll_to_bottom(page.trace_view);
    InvalidateRect(page.window, nullptr, TRUE);
}
