// The contents of the open trace window, kept in step with the trace. Main thread only.
#pragma once

#include <deque>

#include "gui/runtime/notification_center.h"
#include "gui/trace/window/analysis_panel.h"
#include "gui/trace/window/installed_apps.h"
#include "gui/trace/window/trace_status.h"
#include "gui/trace/window/trace_view.h"

class TraceDisplay {
public:
    static constexpr UINT kDeferredMessage = WM_APP + 2;

    explicit TraceDisplay(HWND window);

    // The status, the buttons and the live view.
    void refresh();
    void update_trace_status();
    void update_focus_button() const;
    void begin_stopping() { stopping_ = true; }

    // Lists them now when the background listing has not finished.
    const InstalledApps& installed_apps();

    // Runs the action from a posted message. A dialog that it opens then does not hold up the main queue.
    void defer(std::function<void()> action);
    void run_deferred();  // the action may destroy the display

    void resized();

    TracePage page;
    AnalysisPanel analysis{page};

private:
    void add_commands();
    void follow_running_state(const TraceFacts& facts);
    void list_apps_in_background();

    TraceView view_{page.trace_view, page.note};
    bool was_running_;
    bool stopping_ = false;
    std::optional<InstalledApps> installed_apps_;
    std::deque<std::function<void()>> deferred_;
    Observation trace_changes_;
};

// Null while the window is closed, which can happen during any dialog or menu: ask again after each.
TraceDisplay* trace_display();

// Where the trace was last exported to. It outlives the window.
inline std::wstring last_export_path;
