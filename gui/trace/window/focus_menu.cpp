#include "gui/trace/window/focus_menu.h"

#include "gui/runtime/folders.h"
#include "gui/runtime/text.h"
#include "gui/trace/session/connectivity_trace.h"
#include "gui/winui/popup_menu.h"

namespace {

constexpr wchar_t kBusiestApp[] = L"App with busiest connections";
constexpr size_t kLongestName = 32;

constexpr UINT kBusiestCommand = 1;
constexpr UINT kManualCommand = 2;
constexpr UINT kFirstAppCommand = 100;

UINT checked_if(bool checked) {
    return checked ? MF_CHECKED : MF_UNCHECKED;
}

std::wstring focus_name(const std::wstring& focus, const InstalledApps& apps) {
    if (focus.empty()) return kBusiestApp;
    if (const InstalledApp* app = find_app(apps, focus)) return app->name;
    const std::wstring name = split_path(focus).file_name;
    return name.empty() ? focus : name;  // a drive's root has no name of its own
}

winui::Menu build_menu(const std::wstring& focus, const InstalledApps& apps) {
    winui::Menu menu(CreatePopupMenu());
    winui::Menu app_menu(CreatePopupMenu());
    if (!menu || !app_menu) return {};

    const InstalledApp* focused = find_app(apps, focus);
    UINT command = kFirstAppCommand;
    for (const InstalledApp& app : apps) {
        AppendMenuW(app_menu.get(), checked_if(&app == focused), command++, winui::escape_mnemonics(app.name).c_str());
    }
    if (apps.empty()) AppendMenuW(app_menu.get(), MF_GRAYED, 0, L"(none found)");

    AppendMenuW(menu.get(), checked_if(focus.empty()), kBusiestCommand, kBusiestApp);
    AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu.get(), MF_POPUP | checked_if(focused), reinterpret_cast<UINT_PTR>(app_menu.release()),
                L"Installed app");
    AppendMenuW(menu.get(), checked_if(!focus.empty() && !focused), kManualCommand, L"Manual…");
    return menu;
}

}  // namespace

std::wstring focus_button_caption(const std::string& focus, const InstalledApps& apps) {
    std::wstring name = focus_name(utf8_to_wstring(focus), apps);
    if (name.size() > kLongestName) name = name.substr(0, kLongestName - 1) + L"…";
    // U+25BC is in the set of glyphs that every Windows UI font has (WGL4); the smaller U+25BE is not.
    return L"Attention focus: " + name + L" ▼";
}

void show_focus_menu(HWND owner, HWND anchor, InstalledApps apps, const FocusCallback& on_choice) {
    const std::string focus = connectivity_trace::attention_focus();
    const winui::Menu menu = build_menu(utf8_to_wstring(focus), apps);
    RECT place;
    if (!menu || !GetWindowRect(anchor, &place)) return;

    const UINT command = TrackPopupMenu(menu.get(), TPM_RETURNCMD, place.left, place.bottom, 0, owner, nullptr);
    if (command == kBusiestCommand) on_choice("");
    if (command == kManualCommand) create_focus_window(owner, focus, on_choice);
    if (command >= kFirstAppCommand) on_choice(wstring_to_utf8(apps.at(command - kFirstAppCommand).path));
}
