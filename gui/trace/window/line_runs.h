// Joins neighbouring lines of one kind, so that a rich edit gets one insertion for each run.
#pragma once

#include <string>
#include <vector>

#include "gui/runtime/text.h"

template <typename Kind>
struct LineRun {
    Kind kind;
    std::wstring text;  // each line ends in a carriage return
};

template <typename Kind>
std::vector<LineRun<Kind>> runs_of(const std::vector<std::string>& lines, Kind (*classify)(std::string_view)) {
    std::vector<LineRun<Kind>> runs;
    for (const std::string& line : lines) {
        const Kind kind = classify(line);
        if (runs.empty() || runs.back().kind != kind) runs.push_back({kind});
        runs.back().text.append(utf8_to_wstring(line)).push_back(L'\r');
    }
    return runs;
}
