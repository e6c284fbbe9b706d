// The Windows end of the rig's Desktop: answers one JSON request per line about the windows on the screen.
#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>

#include "common/utf.h"
#include "common/win32.h"

#include <commctrl.h>

namespace {

using nlohmann::json;

constexpr UINT kAnswerLimitMs = 60'000;

template <typename Second = LPARAM>
LRESULT send(HWND window, UINT message, WPARAM wparam = 0, Second lparam = {}) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wparam, (LPARAM)lparam, SMTO_NORMAL, kAnswerLimitMs, &result);
    return static_cast<LRESULT>(result);
}

// The length and the text are two questions, and the window's program may give it a longer text between them: a
// text that fills the room to its end may have been cut, so it is read again with more room.
std::string text_of(HWND window) {
    constexpr int kAttempts = 8;
    std::wstring text;
    size_t room = send(window, WM_GETTEXTLENGTH) + 2;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        text.assign(room, L'\0');
        if (static_cast<size_t>(send(window, WM_GETTEXT, room, text.data())) + 1 < room) break;
        room = std::max(2 * room, static_cast<size_t>(send(window, WM_GETTEXTLENGTH)) + 2);
    }
    return common::to_utf8(text.c_str());
}

json describe(HWND window) {
    wchar_t window_class[256] = {};
    GetClassNameW(window, window_class, static_cast<int>(std::size(window_class)));
    RECT box{};
    GetWindowRect(window, &box);
    return {{"handle", reinterpret_cast<uintptr_t>(window)},
            {"kind", common::to_utf8(window_class)},
            {"text", text_of(window)},
            {"id", GetDlgCtrlID(window)},
            {"box", {box.left, box.top, box.right, box.bottom}},
            {"visible", IsWindowVisible(window) != FALSE},
            {"enabled", IsWindowEnabled(window) != FALSE}};
}

// The visible descendants; of no window, the visible top-level windows.
json list_windows(HWND parent) {
    json found = json::array();
    const WNDENUMPROC add = [](HWND window, LPARAM target) {
        if (IsWindowVisible(window)) reinterpret_cast<json*>(target)->push_back(describe(window));
        return TRUE;
    };
    const auto list = reinterpret_cast<LPARAM>(&found);
    parent ? EnumChildWindows(parent, add, list) : EnumWindows(add, list);
    return found;
}

// The control that has the keyboard focus in the window's thread, or 0.
uintptr_t focus_of(HWND window) {
    GUITHREADINFO thread{sizeof thread};
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread)) return 0;
    return reinterpret_cast<uintptr_t>(thread.hwndFocus);
}

json list_items(HWND window, UINT count_message, UINT text_message) {
    json items = json::array();
    for (LRESULT index = 0, count = send(window, count_message); index < count; ++index) {
        wchar_t text[1024] = {};
        send(window, text_message, index, text);
        items.push_back(common::to_utf8(text));
    }
    return items;
}

json answer(const json& request) {
    const std::string action = request.at("action");
    const auto window = reinterpret_cast<HWND>(request.value("handle", uintptr_t{0}));
    const UINT message = request.value("message", 0U);
    const WPARAM wparam = request.value("wparam", LPARAM{0});
    const LPARAM lparam = request.value("lparam", LPARAM{0});
    const std::wstring text = common::to_wide(request.value("text", ""));

    if (action == "list") return list_windows(window);
    if (action == "describe") return describe(window);
    if (action == "find") return reinterpret_cast<uintptr_t>(FindWindowW(text.c_str(), nullptr));
    if (action == "register_message") return RegisterWindowMessageW(text.c_str());
    if (action == "combo_items") return list_items(window, CB_GETCOUNT, CB_GETLBTEXT);
    if (action == "list_items") return list_items(window, LB_GETCOUNT, LB_GETTEXT);
    if (action == "set_text") return send(window, WM_SETTEXT, 0, text.c_str());
    if (action == "post") return PostMessageW(window, message, wparam, lparam);
    if (action == "raise") return SetForegroundWindow(GetAncestor(window, GA_ROOT));
    if (action == "focus") return focus_of(window);
    if (action == "is_in_front") return GetForegroundWindow() == GetAncestor(window, GA_ROOT);
    return send(window, message, wparam, lparam);
}

}  // namespace

int wmain(int, wchar_t**) {
    SetProcessDPIAware();
    for (std::string line; std::getline(std::cin, line);) std::cout << answer(json::parse(line)).dump() << std::endl;
    return 0;
}
