#include "gui/winui/command_map.h"

namespace winui {

void command_map::add(HWND control, WORD code, std::function<void()> handler) {
    if (control) entries_[control] = {code, std::move(handler)};
}

bool command_map::dispatch(HWND control, WORD code) const {
    const auto found = entries_.find(control);
    if (found == entries_.end() || found->second.code != code) return false;
    const Entry copy = found->second;
    copy.handler();
    return true;
}

bool command_map::dispatch_command(WPARAM wparam, LPARAM lparam) const {
    return dispatch(reinterpret_cast<HWND>(lparam), HIWORD(wparam));
}

}  // namespace winui
