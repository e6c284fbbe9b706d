// Produces what the analysis tab shows. It reads a whole trace, so it does not belong on the main thread.
#pragma once

#include <string>
#include <vector>

#include "gui/trace/analysis/report.h"

struct AnalysisResult {
    std::vector<trace::app_summary> apps;
    std::string problem_app;  // the one asked for, unless the trace does not name it
    std::string text;         // the report, or why there is none
};

// An empty path stands for the trace in the trace folder.
AnalysisResult analyse_for_window(const std::wstring& export_path, const std::string& problem_app);

// The app's line in the chooser.
std::wstring app_chooser_text(const trace::app_summary& app);
