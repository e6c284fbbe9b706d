#include "gui/runtime/error_report.h"

#include <atomic>

#include "gui/runtime/host.h"
#include "gui/runtime/text.h"

namespace {

std::atomic<ErrorPresenter*> installed_presenter;

ErrorPresenter& presenter() {
    static auto& base = *new ErrorPresenter;
    ErrorPresenter* installed = installed_presenter;
    return installed ? *installed : base;
}

}  // namespace

void ErrorPresenter::show(const std::wstring& title, const std::wstring& text) {
    host::show_message_box(title, text);
}

void ErrorPresenter::show_fatal(const std::wstring& title, const std::wstring& text) {
    host::show_message_box(title, text);
}

void set_error_presenter(ErrorPresenter* presenter) {
    installed_presenter = presenter;
}

void DisplayError::DisplayTitleV(const wchar_t* title, const wchar_t* format, va_list arguments) {
    presenter().show(title, vformat_wide(format, arguments));
}

void DisplayError::DisplayTitle(const wchar_t* title, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    DisplayTitleV(title, format, arguments);
    va_end(arguments);
}

void show_error_box(const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    DisplayError::DisplayTitleV(L"Error", format, arguments);
    va_end(arguments);
}

void fatal_error_exit(const wchar_t* title, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::wstring text = vformat_wide(format, arguments);
    va_end(arguments);
    presenter().show_fatal(title, text);
    host::exit_process(1);
}
