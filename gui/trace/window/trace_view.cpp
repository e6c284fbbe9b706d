#include "gui/trace/window/trace_view.h"

#include <richedit.h>

#include <algorithm>

#include "gui/runtime/shared_file.h"
#include "gui/trace/session/trace_files.h"
#include "gui/trace/window/line_kinds.h"
#include "gui/trace/window/line_runs.h"
#include "gui/winui/rich_edit.h"

namespace {

constexpr size_t kMostLines = 5000;
constexpr wchar_t kEarlierLinesNote[] = L"Earlier lines are not shown here. The exported trace has them all.";

COLORREF color_of(TraceLineKind kind) {
    switch (kind) {
        case TraceLineKind::alert: return RGB(179, 38, 30);
        case TraceLineKind::quiet: return RGB(107, 107, 107);
        default: return GetSysColor(COLOR_WINDOWTEXT);
    }
}

// The file is held for one read only, so that it can be cleared and exported in between.
std::optional<std::string> read_trace_file(uint64_t offset, size_t count) {
    const common::Handle file = open_file_shared(connectivity_trace::trace_file_path(), GENERIC_READ, OPEN_EXISTING);
    return file ? common::read_at(file.get(), offset, count) : std::nullopt;
}

}  // namespace

void TraceView::read_trace_tail() {
    const TraceTail::Update update = tail_.advance(connectivity_trace::trace_size(), read_trace_file);
    if (update.starts_over) clear_trace_view();
    if (update.skipped_start) note_.update_text(kEarlierLinesNote);
    if (!update.lines.empty()) render_trace_text(update.lines);
}

void TraceView::clear_trace_view() {
    edit_.set_text(L"");
    note_.set_text(L"");
    line_lengths_.clear();
}

void TraceView::render_trace_text(const std::vector<std::string>& lines) {
    const bool at_end = winui::is_scrolled_to_bottom(edit_);
    const auto top = static_cast<LONG>(edit_.send(EM_LINEINDEX, edit_.send(EM_GETFIRSTVISIBLELINE)));
    CHARRANGE selection{};
    edit_.send(EM_EXGETSEL, 0, &selection);

    LONG removed = 0;
    const auto moved = [&removed](LONG position) { return std::max(position - removed, 0L); };
    {
        const winui::frozen_view frozen(edit_);
        append_trace_runs(lines);
        removed = remove_oldest_lines();
        selection = {moved(selection.cpMin), moved(selection.cpMax)};
        edit_.send(EM_EXSETSEL, 0, &selection);
    }
    if (at_end) return winui::scroll_to_bottom(edit_);
    edit_.send(EM_LINESCROLL, 0, edit_.send(EM_EXLINEFROMCHAR, 0, moved(top)) - edit_.send(EM_GETFIRSTVISIBLELINE));
}

void TraceView::append_trace_runs(const std::vector<std::string>& lines) {
    for (const auto& [kind, text] : runs_of(lines, classify_trace_line)) {
        winui::append_run(edit_, text, color_of(kind), kind == TraceLineKind::alert);
    }
    for (const std::string& line : lines) line_lengths_.push_back(static_cast<LONG>(utf8_to_wstring(line).size()) + 1);
}

// Returns how many characters have gone.
LONG TraceView::remove_oldest_lines() {
    CHARRANGE oldest{};
    for (; line_lengths_.size() > kMostLines; line_lengths_.pop_front()) oldest.cpMax += line_lengths_.front();
    if (oldest.cpMax == 0) return 0;
    edit_.send(EM_EXSETSEL, 0, &oldest);
    edit_.send(EM_REPLACESEL, FALSE, L"");
    note_.update_text(kEarlierLinesNote);
    return oldest.cpMax;
}
