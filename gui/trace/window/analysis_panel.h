// The trace window's two tabs, and behind the second the analysis of the trace or of an opened export.
#pragma once

#include <memory>

#include "gui/trace/window/analysis_job.h"
#include "gui/trace/window/trace_page.h"

class AnalysisPanel {
public:
    explicit AnalysisPanel(TracePage& page);

    // Starts an analysis in the background. Only the result of the latest is ever shown.
    void refresh_analysis(bool show);
    // Drops the analysis, whether it is done or under way.
    void invalidate();
    // The same, and empties the app chooser.
    void forget_trace();

    void show_trace_tab();
    bool is_in_front() const { return is_in_front_; }

    // The export takes the place of the trace until it is closed. Neither call refreshes.
    void open_export(std::wstring path);
    void close_export() { open_export({}); }
    bool has_export() const { return !export_path_.empty(); }

private:
    void show_analysis_tab();
    void bring_to_front(bool analysis);
    void show_result(const AnalysisResult& result, bool show);
    void render_analysis_text(const std::string& text) const;

    void fill_app_chooser(const std::vector<trace::app_summary>& apps, const std::string& selected);
    void choose_problem_app();
    std::string problem_app() const;
    void set_problem_app(const std::string& app);

    const TracePage& page_;
    bool is_in_front_ = false;
    bool is_current_ = false;
    std::shared_ptr<AnalysisPanel*> request_;  // a job holds it weakly; replacing it drops the job's result
    std::wstring export_path_;
    std::string export_problem_app_;
    std::vector<std::string> chooser_apps_;  // by item; the first, "Not sure", is empty
};
