// The live view of the trace file: its last lines, coloured by kind.
#pragma once

#include <deque>

#include "gui/trace/window/trace_tail.h"
#include "gui/winui/control.h"

// It follows the file's end while it is scrolled to its end, and otherwise stays where the reader is.
class TraceView {
public:
    TraceView(winui::control_ref edit, winui::control_ref note) : edit_(edit), note_(note) {}

    void read_trace_tail();

private:
    void clear_trace_view();
    void render_trace_text(const std::vector<std::string>& lines);
    void append_trace_runs(const std::vector<std::string>& lines);
    LONG remove_oldest_lines();

    winui::control_ref edit_;
    winui::control_ref note_;
    TraceTail tail_;
    std::deque<LONG> line_lengths_;
};
