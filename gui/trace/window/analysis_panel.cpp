#include "gui/trace/window/analysis_panel.h"

#include "gui/runtime/dispatch_queue.h"
#include "gui/trace/session/connectivity_trace.h"
#include "gui/trace/window/line_kinds.h"
#include "gui/trace/window/line_runs.h"
#include "gui/winui/rich_edit.h"

AnalysisPanel::AnalysisPanel(TracePage& page) : page_(page) {
    page.commands.add(page.trace_tab, BN_CLICKED, [this] { show_trace_tab(); });
    page.commands.add(page.analysis_tab, BN_CLICKED,
                      [this] { is_current_ ? show_analysis_tab() : refresh_analysis(true); });
    page.commands.add(page.app_chooser, CBN_SELCHANGE, [this] { choose_problem_app(); });
    fill_app_chooser({}, {});
}

void AnalysisPanel::refresh_analysis(bool show) {
    is_current_ = false;
    request_ = std::make_shared<AnalysisPanel*>(this);
    if (show) show_analysis_tab();
    dispatch_async(get_global_queue(),
                   [request = std::weak_ptr(request_), path = export_path_, app = problem_app(), show] {
                       dispatch_async(get_main_queue(), [request, result = analyse_for_window(path, app), show] {
                           if (const auto panel = request.lock()) (*panel)->show_result(result, show);
                       });
                   });
}

void AnalysisPanel::invalidate() {
    is_current_ = false;
    request_.reset();
}

void AnalysisPanel::forget_trace() {
    invalidate();
    fill_app_chooser({}, {});
}

void AnalysisPanel::open_export(std::wstring path) {
    export_path_ = std::move(path);
    export_problem_app_.clear();
}

void AnalysisPanel::show_result(const AnalysisResult& result, bool show) {
    set_problem_app(result.problem_app);
    fill_app_chooser(result.apps, result.problem_app);
    render_analysis_text(result.text);
    is_current_ = true;
    if (show) show_analysis_tab();
}

void AnalysisPanel::show_trace_tab() {
    bring_to_front(false);
    winui::scroll_to_bottom(page_.trace_view);
}

void AnalysisPanel::show_analysis_tab() {
    if (!is_current_) render_analysis_text("Analysing the trace…");
    bring_to_front(true);
}

void AnalysisPanel::bring_to_front(bool analysis) {
    is_in_front_ = analysis;
    page_.analysis_tab.set_check(analysis);
    page_.trace_tab.set_check(!analysis);
    for (const HWND control : {page_.note, page_.trace_view}) ShowWindow(control, analysis ? SW_HIDE : SW_SHOWNA);
    ShowWindow(page_.analysis_view, analysis ? SW_SHOWNA : SW_HIDE);
}

void AnalysisPanel::render_analysis_text(const std::string& text) const {
    const winui::control_ref view = page_.analysis_view;
    {
        const winui::frozen_view frozen(view);
        view.set_text(L"");
        for (const auto& [kind, run] : runs_of(split_string(text, '\n'), classify_analysis_line)) {
            winui::append_run(view, run, GetSysColor(COLOR_WINDOWTEXT), kind != AnalysisLineKind::plain);
        }
        view.send(EM_SETSEL, 0, 0);
    }
    view.send(WM_VSCROLL, SB_TOP);
}

void AnalysisPanel::fill_app_chooser(const std::vector<trace::app_summary>& apps, const std::string& selected) {
    const winui::control_ref chooser = page_.app_chooser;
    chooser.send(CB_RESETCONTENT);
    chooser.send(CB_ADDSTRING, 0, L"Not sure");
    chooser_apps_.assign(1, "");
    size_t selected_item = 0;
    for (const trace::app_summary& app : apps) {
        if (app.name == selected) selected_item = chooser_apps_.size();
        chooser.send(CB_ADDSTRING, 0, app_chooser_text(app).c_str());
        chooser_apps_.push_back(app.name);
    }
    chooser.send(CB_SETCURSEL, selected_item);
}

void AnalysisPanel::choose_problem_app() {
    const auto item = static_cast<size_t>(page_.app_chooser.send(CB_GETCURSEL));
    set_problem_app(item < chooser_apps_.size() ? chooser_apps_[item] : "");
    refresh_analysis(true);
}

std::string AnalysisPanel::problem_app() const {
    return has_export() ? export_problem_app_ : connectivity_trace::problem_app();
}

void AnalysisPanel::set_problem_app(const std::string& app) {
    if (has_export()) {
        export_problem_app_ = app;
    } else {
        connectivity_trace::set_problem_app(app);
    }
}
