#include "gui/shell/main_window/window_position.h"

#include <algorithm>

#include "gui/runtime/logger.h"
#include "gui/settings/window_positions.h"
#include "gui/winui/window.h"

// A placement holds while the window is minimised too, but counts from the corner of the work area.
void save_window_position() {
    WINDOWPLACEMENT placement{sizeof placement};
    if (!GetWindowPlacement(winui::main_window(), &placement)) return;
    RECT work_area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work_area, 0);
    OffsetRect(&placement.rcNormalPosition, work_area.left, work_area.top);
    settings_set_main_window_position(placement.rcNormalPosition);
}

void restore_window_position() {
    const RECT saved = settings_get_main_window_position();
    RECT target;
    if (!GetWindowRect(winui::main_window(), &target)) return;
    OffsetRect(&target, saved.left - target.left, saved.top - target.top);

    const HMONITOR monitor = MonitorFromRect(&target, MONITOR_DEFAULTTONULL);
    if (!monitor) return Logger::print(L"Saved window position is off every monitor; using the default");
    MONITORINFO facts{sizeof facts};
    if (!GetMonitorInfoW(monitor, &facts)) return;

    const RECT& work = facts.rcWork;
    const LONG x = std::max(work.left, std::min(target.left, work.right - (target.right - target.left)));
    const LONG y = std::max(work.top, std::min(target.top, work.bottom - (target.bottom - target.top)));
    if (!SetWindowPos(winui::main_window(), nullptr, x, y, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE)) {
        Logger::print(L"Failed to restore window position: %d", GetLastError());
    }
}
