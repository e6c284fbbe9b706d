#include "gui/trace/window/placement.h"

#include <algorithm>

#include "gui/settings/window_positions.h"
#include "gui/winui/display_scale.h"
#include "gui/winui/window.h"

namespace {

constexpr int kGap = 12;
constexpr UINT kQuietly = SWP_NOACTIVATE | SWP_NOZORDER;

}  // namespace

POINT position_beside(const RECT& main, SIZE size, const RECT& work_area, int gap) {
    POINT position{main.right + gap, main.top};
    if (position.x + size.cx > work_area.right) position.x = main.left - gap - size.cx;
    if (position.x < work_area.left) position = {std::max(work_area.left, main.left), main.bottom + gap};
    if (position.y + size.cy > work_area.bottom) position.y = std::max(work_area.top, work_area.bottom - size.cy);
    return position;
}

void place_trace_window(HWND window) {
    RECT saved;
    if (settings_get_trace_window_position(saved) && !IsRectEmpty(&saved) &&
        MonitorFromRect(&saved, MONITOR_DEFAULTTONULL)) {
        SetWindowPos(window, nullptr, saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top,
                     kQuietly);
        return;
    }

    RECT main;
    RECT own;
    MONITORINFO monitor{sizeof monitor};
    if (!GetWindowRect(winui::main_window(), &main) || !GetWindowRect(window, &own) ||
        !GetMonitorInfoW(MonitorFromWindow(winui::main_window(), MONITOR_DEFAULTTONEAREST), &monitor)) {
        return;
    }
    const POINT position =
        position_beside(main, {own.right - own.left, own.bottom - own.top}, monitor.rcWork, scale_by_dpi(kGap));
    SetWindowPos(window, nullptr, position.x, position.y, 0, 0, kQuietly | SWP_NOSIZE);
}

void save_trace_window_position(HWND window) {
    RECT position;
    if (!IsIconic(window) && GetWindowRect(window, &position)) settings_set_trace_window_position(position);
}
