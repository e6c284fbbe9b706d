#include "gui/trace/window/trace_commands.h"

#include "gui/runtime/product.h"
#include "gui/runtime/text.h"
#include "gui/trace/session/connectivity_trace.h"
#include "gui/trace/window/focus_menu.h"
#include "gui/trace/window/trace_display.h"
#include "gui/trace/window/trace_window.h"
#include "gui/winui/file_dialogs.h"
#include "gui/winui/task_dialog.h"
#include "gui/winui/window.h"

namespace {

constexpr int kCommandButton = 1;

HWND dialog_owner() {
    return trace_window() ? trace_window() : winui::main_window();
}

bool ask_confirmation(const wchar_t* title, const std::wstring& content, const wchar_t* command, int default_button) {
    const winui::TaskDialog dialog{.owner = dialog_owner(),
                                   .title = title,
                                   .content = content,
                                   .common_buttons = TDCBF_CANCEL_BUTTON,
                                   .buttons = {{kCommandButton, command}},
                                   .default_button = default_button};
    return winui::show_task_dialog(dialog).button == kCommandButton;
}

void show_trace_warning(const wchar_t* caption, const std::wstring& text) {
    MessageBoxW(dialog_owner(), text.c_str(), caption, MB_ICONWARNING | MB_OK);
}

void refresh_display() {
    if (TraceDisplay* display = trace_display()) display->refresh();
}

std::wstring default_export_name() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return format_wide(L"%s connectivity trace %04u-%02u-%02u %02u%02u.zip", kProductName, now.wYear, now.wMonth,
                       now.wDay, now.wHour, now.wMinute);
}

void export_ended(const std::wstring& path, const std::wstring& error) {
    if (error.empty()) {
        last_export_path = path;
    } else {
        const auto warn = [error] {
            show_trace_warning(L"The trace could not be exported", error + L"\n\nCode V34A57");
        };
        trace_display() ? trace_display()->defer(warn) : warn();
    }
    refresh_display();
}

bool confirm_erasing(uint64_t size) {
    return ask_confirmation(L"Clear the trace?",
                            L"The trace (" + format_byte_count(size) +
                                L") is not exported yet. Clearing it erases it for good, and support cannot see what "
                                L"it recorded. To keep it, click Cancel and export it first.",
                            L"Clear trace", IDCANCEL);
}

void confirm_simple_probing() {
    if (connectivity_trace::running()) return;
    const bool confirmed =
        ask_confirmation(L"Turn on simple probing?",
                         L"Use it only on restrictive networks that become slow with normal probing. Simple probing "
                         L"performs fewer checks, so the analysis has less to go on.",
                         L"Turn on simple probing", kCommandButton);
    if (!confirmed || !trace_display() || connectivity_trace::running()) return;
    connectivity_trace::set_simple_probing(true);
    trace_display()->page.simple_probing.set_check(true);
}

void close_exported_trace(TraceDisplay& display) {
    display.analysis.close_export();
    display.update_trace_status();
    if (TraceFacts::read().is_at_rest()) return display.analysis.refresh_analysis(display.analysis.is_in_front());
    display.analysis.forget_trace();
    display.analysis.show_trace_tab();
}

}  // namespace

void start_or_stop_trace() {
    if (connectivity_trace::running()) {
        trace_display()->begin_stopping();
        connectivity_trace::stop();
    } else if (std::wstring error; !connectivity_trace::start(error)) {
        show_trace_warning(L"The trace could not start", error + L"\n\nCode V34A56");
    }
    refresh_display();
}

void export_trace() {
    if (!TraceFacts::read().is_at_rest()) return;
    const auto path = winui::choose_file_to_save({.owner = trace_window(),
                                                  .title = L"Export trace",
                                                  .filters = {{L"Zip archive (*.zip)", L"*.zip"}},
                                                  .file_name = default_export_name(),
                                                  .default_extension = L"zip"});
    if (!path) return;
    connectivity_trace::export_to(*path, [path](const std::wstring& error) { export_ended(*path, error); });
    refresh_display();
}

void confirm_clear_trace() {
    const TraceFacts facts = TraceFacts::read();
    if (!facts.is_at_rest() || (!facts.exported && !confirm_erasing(facts.size))) return;
    TraceDisplay* display = trace_display();
    if (!display) return;
    if (connectivity_trace::clear()) {
        last_export_path.clear();
        if (!display->analysis.has_export()) display->analysis.forget_trace();
    }
    display->refresh();
}

void toggle_simple_probing(bool on) {
    if (!on) return connectivity_trace::set_simple_probing(false);
    trace_display()->page.simple_probing.set_check(false);
    trace_display()->defer(confirm_simple_probing);
}

void choose_focus() {
    TraceDisplay& display = *trace_display();
    show_focus_menu(trace_window(), display.page.focus_button, display.installed_apps(), [](const std::string& focus) {
        connectivity_trace::set_attention_focus(focus);
        if (trace_display()) trace_display()->update_focus_button();
    });
}

void open_exported_trace() {
    if (trace_display()->analysis.has_export()) return close_exported_trace(*trace_display());
    const auto path =
        winui::choose_file_to_open({.owner = trace_window(),
                                    .title = L"Open exported trace",
                                    .filters = {{L"Exported trace (*.zip; *.txt)", L"*.zip;*.txt"}, winui::kAllFiles}});
    TraceDisplay* display = trace_display();
    if (!path || !display) return;
    display->analysis.open_export(*path);
    display->update_trace_status();
    display->analysis.refresh_analysis(true);
}
