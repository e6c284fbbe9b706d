#include "gui/trace/window/focus_dialog.h"

#include <memory>
#include <utility>

#include "gui/helperclient/paths.h"
#include "gui/runtime/dispatch_queue.h"
#include "gui/runtime/folders.h"
#include "gui/runtime/text.h"
#include "gui/trace/window/program_path.h"
#include "gui/winui/file_dialogs.h"
#include "gui/winui/fonts.h"
#include "gui/winui/page_builder.h"
#include "gui/winui/window.h"

#include <shlobj.h>

namespace {

constexpr wchar_t kClassName[] = L"lumrel_trace_focus_window_class";
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU;
constexpr SIZE kFirstSize{460, 140};
constexpr UINT kFindMessage = WM_APP + 1;

struct FocusDialog {
    HWND window;
    HWND owner;
    FocusCallback on_choice;
    std::wstring path;  // what the edit names; empty while that is unusable or not known yet
    winui::command_map commands;
    winui::layout layout;
    winui::control_ref edit, message, cancel, apply;
};

std::unique_ptr<FocusDialog> dialog;

// One at a time, so that typing a host's name cannot fill the background queue with waiting jobs.
bool network_check_runs = false;

void show_check_result(const std::wstring& path, const std::wstring& message) {
    dialog->path = path;
    dialog->apply.enable(!path.empty());
    dialog->message.update_text(message);
}

void show_checked_path(const std::wstring& typed, const std::wstring& path) {
    show_check_result(path, path == typed  ? L""
                            : path.empty() ? L"No program (an .exe) or folder at this path."
                                           : path);
}

void check_focus_path() {
    const std::wstring typed = trim_path_text(dialog->edit.text());
    if (!names_network_path(typed)) return show_checked_path(typed, normalize_program_path(typed));

    show_check_result(L"", L"");
    if (std::exchange(network_check_runs, true)) return;
    dispatch_async(get_global_queue(), [typed] {
        dispatch_async(get_main_queue(), [typed, path = normalize_program_path(typed)] {
            network_check_runs = false;
            if (!dialog) return;
            typed == trim_path_text(dialog->edit.text()) ? show_checked_path(typed, path) : check_focus_path();
        });
    });
}

void apply_manual_focus() {
    if (dialog->path.empty()) return;
    const std::string focus = wstring_to_utf8(dialog->path);
    const FocusCallback on_choice = dialog->on_choice;
    close_focus_window();
    on_choice(focus);
}

std::wstring start_folder(const std::wstring& path) {
    if (path.empty()) return known_folder_path(FOLDERID_ProgramFiles);
    return is_existing_file(path) ? split_path(path).folder : path;
}

void choose_program_file() {
    const auto path = winui::choose_file_to_open({.owner = dialog->window,
                                                  .title = L"Choose the program",
                                                  .filters = {{L"Programs (*.exe)", L"*.exe"}, winui::kAllFiles},
                                                  .start_folder = start_folder(dialog->path)});
    if (path && dialog) dialog->edit.set_text(*path);  // the edit reports the change, which checks the path
}

// Returns the page's height.
int create_dialog_display(const std::wstring& focus) {
    dialog->layout.width = kFirstSize.cx;
    winui::page_builder page(dialog->window, {}, {.top = 12, .bottom = 12}, dialog->layout, dialog->commands,
                             winui::message_font(), winui::message_font());
    page.add_row(32, [](winui::row& row) {
        row.add_label(12, 436,
                      L"The path of the program (an .exe), or of a folder: every program inside the folder is focused.",
                      32);
    });
    page.skip(6);
    page.add_row(24, [&](winui::row& row) {
        dialog->edit = row.add_control(12, 348, 22, L"edit", focus, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP);
        dialog->commands.add(row.add_button(368, 80, 24, L"Find…"), BN_CLICKED,
                             [] { PostMessageW(dialog->window, kFindMessage, 0, 0); });
    });
    page.skip(4);
    page.add_row(16, [](winui::row& row) {
        dialog->message = row.add_control(12, 436, 16, L"STATIC", L"", SS_NOPREFIX | SS_PATHELLIPSIS);
    });
    page.skip(12);
    page.add_row(25, [](winui::row& row) {
        dialog->cancel = row.add_button(280, 80, 25, L"Cancel");
        dialog->apply = row.add_button(368, 80, 25, L"Focus");
    });

    winui::set_text_color(dialog->message, GetSysColor(COLOR_GRAYTEXT));
    dialog->commands.add(dialog->edit, EN_CHANGE, check_focus_path);
    dialog->commands.add(dialog->cancel, BN_CLICKED, close_focus_window);
    dialog->commands.add(dialog->apply, BN_CLICKED, apply_manual_focus);
    dialog->layout.show_all();
    return page.finish();
}

void show_over_owner(int height) {
    const SIZE size = winui::outer_size({kFirstSize.cx, height}, kStyle);
    RECT owner{};
    GetWindowRect(dialog->owner, &owner);
    SetWindowPos(dialog->window, nullptr, (owner.left + owner.right - size.cx) / 2,
                 owner.top + (owner.bottom - owner.top - size.cy) / 3, size.cx, size.cy, SWP_NOZORDER);
    EnableWindow(dialog->owner, FALSE);
    winui::bring_to_front(dialog->window);
    SetFocus(dialog->edit);
    dialog->edit.send(EM_SETSEL, 0, -1);
}

void run_command(WPARAM wparam, LPARAM lparam) {
    if (lparam != 0) {
        dialog->commands.dispatch_command(wparam, lparam);
    } else if (LOWORD(wparam) == IDOK) {
        GetFocus() == dialog->cancel ? close_focus_window() : apply_manual_focus();
    } else if (LOWORD(wparam) == IDCANCEL) {
        close_focus_window();
    }
}

LRESULT CALLBACK focus_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (!dialog) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
        case WM_CLOSE: close_focus_window(); return 0;
        case WM_COMMAND: run_command(wparam, lparam); return 0;
        case kFindMessage: choose_program_file(); return 0;
        default: return winui::default_window_proc(window, message, wparam, lparam);
    }
}

}  // namespace

void create_focus_window(HWND owner, const std::string& focus, FocusCallback on_choice) {
    close_focus_window();
    if (!winui::register_window_class(kClassName, focus_window_proc)) return;
    const HWND window =
        winui::create_window({kClassName, focus_window_proc, L"Attention focus: manual", kStyle, kFirstSize, owner});
    if (!window) return;

    dialog.reset(new FocusDialog{window, owner, std::move(on_choice)});
    const int height = create_dialog_display(utf8_to_wstring(focus));
    check_focus_path();
    show_over_owner(height);
}

// The owner is enabled first, or Windows would activate another program's window.
void close_focus_window() {
    if (!dialog) return;
    const HWND window = dialog->window;
    const HWND owner = dialog->owner;
    EnableWindow(owner, TRUE);
    ShowWindow(window, SW_HIDE);
    dialog.reset();
    DestroyWindow(window);
    SetForegroundWindow(owner);
}

HWND trace_focus_window() {
    return dialog ? dialog->window : nullptr;
}
