// A window's command handlers, keyed by the control's handle, so that no control needs an identifier.
#pragma once

#include <functional>
#include <unordered_map>

#include "common/win32.h"

namespace winui {

class command_map {
public:
    // A control has one handler: a second one replaces the first, whatever its code.
    void add(HWND control, WORD code, std::function<void()> handler);

    // False when the control has no handler for this code. The handler may destroy the map.
    bool dispatch(HWND control, WORD code) const;

    // The same, from the parameters of WM_COMMAND.
    bool dispatch_command(WPARAM wparam, LPARAM lparam) const;

private:
    struct Entry {
        WORD code;
        std::function<void()> handler;
    };

    std::unordered_map<HWND, Entry> entries_;
};

}  // namespace winui
