#include "gui/trace/window/analysis_job.h"

#include <algorithm>

#include "gui/runtime/folders.h"
#include "gui/runtime/text.h"
#include "gui/trace/session/trace_files.h"
#include "gui/trace/text/figures.h"

namespace {

AnalysisResult analyse_trace_file(const std::wstring& path, const std::string& problem_app, std::wstring& error) {
    const auto parts = connectivity_trace::parse_trace_file(path, error);
    if (!parts) return {};
    AnalysisResult result{trace::list_apps(*parts)};
    if (std::ranges::count(result.apps, problem_app, &trace::app_summary::name) > 0) result.problem_app = problem_app;
    result.text = connectivity_trace::analysis_text(*parts, result.problem_app);
    return result;
}

std::string export_text(const std::wstring& path, const std::string& report, const std::wstring& error) {
    const std::string name = wstring_to_utf8(split_path(path).file_name);
    if (!report.empty()) return "Exported trace: " + name + "\n\n" + report;
    return name + " holds no connectivity trace that could be analysed" +
           (error.empty() ? "." : ": " + wstring_to_utf8(error));
}

}  // namespace

AnalysisResult analyse_for_window(const std::wstring& export_path, const std::string& problem_app) {
    std::wstring error;
    AnalysisResult result;
    if (!export_path.empty()) {
        result = analyse_trace_file(export_path, problem_app, error);
        result.text = export_text(export_path, result.text, error);
        return result;
    }
    if (connectivity_trace::has_trace())
        result = analyse_trace_file(connectivity_trace::trace_file_path(), problem_app, error);
    if (result.text.empty()) result.text = "The trace could not be analysed.";
    return result;
}

std::wstring app_chooser_text(const trace::app_summary& app) {
    const std::string counts = app.troubled > 0 ? std::to_string(app.troubled) + " of " +
                                                      std::to_string(app.connections) + " destinations with trouble"
                                                : trace::count_text(app.connections, " destination", " destinations");
    return utf8_to_wstring(app.name) + L" — " + utf8_to_wstring(counts);
}
